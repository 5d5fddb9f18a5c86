#pragma once
// Feeds the status line: every logged problem (handed over from the thread
// that logged it), the devices in use, the built-in synthesizer's SoundFont,
// notes an offset kept off the wire and messages an output could not deliver
// whenever the window learns of them (losses said at most once a second), and
// once a second while a recording runs its time and name. A timer runs only
// while a recording runs, a file plays or losses were seen, and one second
// after: at rest it does nothing.
// GUI thread only.
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <array>
#include <cstdint>

#include "app/live/device_watch.h"
#include "app/live/soundfont_choice.h"
#include "core/log_listener.h"
#include "engine/live/midi_ports.h"
#include "engine/live/recording_state.h"
#include "engine/media/sound_player.h"
#include "widgets/controls.h"
#include "widgets/status_line.h"

namespace corvala::shell {

class StatusReport {
  public:
    static constexpr int kIntervalMs = 1000;

    StatusReport(StatusLine* line, const live::DeviceWatch& devices, live::MidiInputPort& in,
                 live::MidiOutputPort& out, const live::RecordingState& recording,
                 const TextBox* nameBox, const media::SoundPlayer& player,
                 const live::SoundFontChoice& soundFonts);
    StatusReport(const StatusReport&) = delete;
    StatusReport& operator=(const StatusReport&) = delete;

    // Says what is in use now; the window calls it after a device, the
    // recording or the player changed, the timer while it runs.
    void refresh();
    // Says what the counters gathered since the last time: notes an offset
    // kept off the wire, messages an output could not deliver. The window
    // calls it after taking the input's copies.
    void reportCounts();

  private:
    void reportLosses();
    // The timer ticks on, for one tick more than the cause lasts.
    void keepTicking();
    void tick();

    QPointer<StatusLine> line_;
    const live::DeviceWatch& devices_;
    live::MidiInputPort& in_;
    live::MidiOutputPort& out_;
    const live::RecordingState& recording_;
    const TextBox* nameBox_;
    const media::SoundPlayer& player_;
    const live::SoundFontChoice& soundFonts_;
    QElapsedTimer recordingClock_;
    uint64_t outOfRangeReported_ = 0;
    std::array<uint64_t, 2> lossesReported_{}; // by live::DeliveryLoss
    QElapsedTimer lossesSaid_;
    int idleTicks_ = 0;
    LogListener listener_;
    QTimer timer_;
};

} // namespace corvala::shell
