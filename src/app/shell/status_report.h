#pragma once
// Feeds the status line: every logged problem (handed over from the thread
// that logged it), the devices in use and notes an offset kept off the wire
// whenever the window learns of them, and once a second while a recording
// runs its time and name. At rest it does nothing. GUI thread only.
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <cstdint>

#include "app/live/device_watch.h"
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
                 const TextBox* nameBox);
    StatusReport(const StatusReport&) = delete;
    StatusReport& operator=(const StatusReport&) = delete;

    // Says what is in use now; the window calls it after a device or the
    // recording changed, the timer while a recording runs.
    void refresh();
    // Says once how many notes an offset kept off the wire since the last
    // time; the window calls it after taking the input's copies.
    void reportNotesOutOfRange();

  private:
    QPointer<StatusLine> line_;
    const live::DeviceWatch& devices_;
    live::MidiInputPort& in_;
    live::MidiOutputPort& out_;
    const live::RecordingState& recording_;
    const TextBox* nameBox_;
    QElapsedTimer recordingClock_;
    uint64_t outOfRangeReported_ = 0;
    LogListener listener_;
    QTimer timer_;
};

} // namespace corvala::shell
