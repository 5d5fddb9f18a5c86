#pragma once
// Player mode: the main Play button pauses the live path (both ports closed,
// live panel disabled), shows the player frame and plays FolderPath + the file
// name through the sound-file player; the frame's Stop, Play and Return act on
// it. With Play Along on, the live path and panel stay as they are (only the
// device choices wait for Return) and the file plays to the same output.
// Also the track sender, which sends one track of the MIDI file component
// through the output port's timed send. GUI thread only.
#include <array>
#include <cstdint>
#include <optional>

#include "app/live/port_control.h"
#include "app/media/file_panel.h"
#include "engine/live/midi_ports.h"
#include "engine/media/midi_file.h"
#include "engine/media/sound_player.h"
#include "widgets/controls.h"

namespace corvala::media {

struct PlayerControls {
    shell::PictureBox* livePanel = nullptr; // holds every live control
    shell::Frame* playerFrame = nullptr;
    shell::TextBox* nameBox = nullptr; // the file name to play
    // The device choices, which wait while a file plays along.
    std::array<QWidget*, 2> deviceFrames{};
};

class PlayerMode {
  public:
    PlayerMode(const PlayerControls& c, live::MidiInputPort& in, live::MidiOutputPort& out,
               live::PortControl& ports, FilePanel& panel, SoundPlayer& player, MidiFile& file);

    // Main-window Play: a failing step ends it and throws.
    void play();
    // The frame's Play: the same steps, ending at the first failing one.
    void playFromPanel();
    // Stop: silences the sound player; each failing step is skipped.
    void stop();
    // Return: back to live mode with the Open panel closed, both ports
    // reopened from the device lists; each failing step is skipped.
    void returnToLive();

    // File menu "Play Along": takes effect at the next Play.
    void setPlayAlong(bool on) { playAlong_ = on; }
    bool playAlong() const { return playAlong_; }
    // Whether the player frame shows a file played along the live input.
    bool playingAlong() const;
    // While it does: the instant the file's times count from (steadyMs()
    // units), once the player knows it. Else nullopt.
    std::optional<double> playingAlongSince() const;

    // Sends every non-meta event of the track through the output's timed
    // send, each at the sum of the delta times so far (ms after the output
    // was opened or last started), and yields to the event loop after every
    // event. Events appended meanwhile are not sent. A failure throws.
    void playTrack(int16_t track);
    // True from Play until Return: the live devices are the player's.
    bool isOn() const { return shown_ != Shown::Live; }
    double SendTime() const { return sendTime_; }
    double PrevSendTime() const { return prevSendTime_; }

  private:
    void showPlayer();
    void stopAndRelease();

    PlayerControls c_;
    live::MidiInputPort& in_;
    live::MidiOutputPort& out_;
    live::PortControl& ports_;
    FilePanel& panel_;
    SoundPlayer& player_;
    MidiFile& file_;
    double sendTime_ = 0;
    double prevSendTime_ = 0;
    bool playAlong_ = false;
    // Whether the player frame shows, and how it was entered: Play Along
    // counts from the moment the frame appears until Return.
    enum class Shown { Live, Player, PlayingAlong };
    Shown shown_ = Shown::Live;
};

} // namespace corvala::media
