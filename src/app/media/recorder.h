#pragma once
// The record button: starts a recording into the MIDI file component's
// track 1 and, pressed again, writes it to FolderPath + the name in the name
// box, or to the next free numbered name when that file exists. A take that
// could not be saved stays in memory and the window says why, until Save As or
// the next Record saves it. GUI thread only.
#include <cstdint>
#include <functional>
#include <optional>

#include "app/live/port_control.h"
#include "app/media/file_panel.h"
#include "engine/live/midi_ports.h"
#include "engine/live/recording_state.h"
#include "engine/media/midi_file.h"
#include "widgets/controls.h"

namespace corvala::media {

struct RecorderControls {
    shell::Button* recordButton = nullptr;
    shell::Label* recordLabel = nullptr;     // "Record" / "Stop"
    shell::TextBox* nameBox = nullptr;       // the recording's file name
    shell::PictureBox* nameHolder = nullptr; // the box that holds nameBox
    shell::TextBox* saveAsNameBox = nullptr;
    shell::Label* message = nullptr; // says what went wrong with a take
};

class Recorder {
  public:
    // playMidiFile is the track sender, run on track 1 when a recording starts.
    Recorder(const RecorderControls& c, live::MidiInputPort& in, live::MidiOutputPort& out,
             live::RecordingState& recording, MidiFile& file, live::PortControl& ports,
             FilePanel& panel, std::function<void(int16_t)> playMidiFile);

    // Starts or stops a recording. A failing step ends the sequence with one
    // log line; the input's RecorderSwitch is set true afterwards either way.
    void toggleRecording();

    // For the window's close, Exit and a termination signal: writes a
    // recording that still runs, or a take not saved yet, as Stop would write
    // it, and leaves the ports as they are. Where that fails, the take goes to
    // the home folder. A failure is logged, never thrown.
    void writeRunningRecording() noexcept;

    // Save As OK: a name that is no plain file name is refused with a
    // message and the panel stays; otherwise it becomes the take's name, and
    // a take that is not saved yet is saved under it.
    void acceptSaveAs();

    // Start-up: removes temporary files an interrupted save left in the
    // panel's folder.
    void removeLeftovers() noexcept;

    // While a file plays along the live input (playingAlong), a take started
    // then counts its times from the instant the file's times count from
    // (playingAlongSince, steadyMs() units, none while the file is still
    // being read), and its start and stop leave the ports as they are.
    void setPlayAlong(std::function<bool()> playingAlong,
                      std::function<std::optional<double>()> playingAlongSince) {
        playingAlong_ = std::move(playingAlong);
        playingAlongSince_ = std::move(playingAlongSince);
    }

    // True while the last take is held only in memory.
    bool unsaved() const { return unsaved_; }

  private:
    void stop();
    void start();
    // FolderPath from the file list's folder, then the file is written. A
    // failure keeps the take, shows why and throws.
    void saveRecording();
    void saveInto(const std::string& folder);
    void showState(bool recording);
    void showProblem(const std::string& text);

    RecorderControls c_;
    live::MidiInputPort& in_;
    live::MidiOutputPort& out_;
    live::RecordingState& rec_;
    MidiFile& file_;
    live::PortControl& ports_;
    FilePanel& panel_;
    std::function<void(int16_t)> playMidiFile_;
    bool unsaved_ = false;
    std::function<bool()> playingAlong_;
    std::function<std::optional<double>()> playingAlongSince_;
    bool alongTake_ = false; // the running take started while playing along
};

} // namespace corvala::media
