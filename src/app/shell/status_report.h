#pragma once
// Feeds the status line: every logged problem (handed over from the thread
// that logged it), and once a second the devices in use, a running
// recording's time and name, the built-in synthesizer's SoundFont, notes an
// offset kept off the wire and messages an output could not deliver.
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
#include "widgets/controls.h"
#include "widgets/status_line.h"

namespace corvala::shell {

class StatusReport {
  public:
    static constexpr int kIntervalMs = 1000;

    StatusReport(StatusLine* line, const live::DeviceWatch& devices, live::MidiInputPort& in,
                 live::MidiOutputPort& out, const live::RecordingState& recording,
                 const TextBox* nameBox, const live::SoundFontChoice& soundFonts);
    StatusReport(const StatusReport&) = delete;
    StatusReport& operator=(const StatusReport&) = delete;

    // Says what is in use now; the timer calls it, and the window after a
    // device or the recording changed.
    void refresh();

  private:
    QPointer<StatusLine> line_;
    const live::DeviceWatch& devices_;
    live::MidiInputPort& in_;
    live::MidiOutputPort& out_;
    const live::RecordingState& recording_;
    const TextBox* nameBox_;
    const live::SoundFontChoice& soundFonts_;
    QElapsedTimer recordingClock_;
    uint64_t outOfRangeReported_ = 0;
    std::array<uint64_t, 2> lossesReported_{}; // by live::DeliveryLoss
    LogListener listener_;
    QTimer timer_;
};

} // namespace corvala::shell
