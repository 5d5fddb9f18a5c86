#pragma once
// The record button: starts a recording into the MIDI file component's
// track 1 and, pressed again, writes it to FolderPath + the name in the name
// box. GUI thread only.
#include <cstdint>
#include <functional>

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

    // For the window's close and Exit: writes a recording that still runs,
    // as Stop would write it, and leaves the ports as they are. A failure is
    // logged, never thrown.
    void writeRunningRecording() noexcept;

  private:
    void stop();
    void start();
    // FolderPath from the file list's folder, then the file is written.
    void saveRecording();
    void showState(bool recording);

    RecorderControls c_;
    live::MidiInputPort& in_;
    live::MidiOutputPort& out_;
    live::RecordingState& rec_;
    MidiFile& file_;
    live::PortControl& ports_;
    FilePanel& panel_;
    std::function<void(int16_t)> playMidiFile_;
};

} // namespace corvala::media
