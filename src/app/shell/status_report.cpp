#include "app/shell/status_report.h"

#include "app/shell/status_text.h"
#include "core/guard.h"
#include "core/log_listener.h"

namespace corvala::shell {

StatusReport::StatusReport(StatusLine* line, const live::DeviceWatch& devices,
                           live::MidiInputPort& in, live::MidiOutputPort& out,
                           const live::RecordingState& recording, const TextBox* nameBox)
    : line_(line), devices_(devices), in_(in), out_(out), recording_(recording), nameBox_(nameBox),
      outOfRangeReported_(in.NotesOutOfRange()),
      // Lines come from any thread; the line shows them on its own.
      listener_([line = line_](const std::string& text) {
          QMetaObject::invokeMethod(
              line,
              [line, text = QString::fromStdString(text)] {
                  if (line) line->showProblem(text);
              },
              Qt::QueuedConnection);
      }) {
    timer_.setInterval(kIntervalMs);
    timer_.callOnTimeout([this] { guarded("the status line", [this] { refresh(); }); });
}

void StatusReport::reportNotesOutOfRange() {
    if (const uint64_t n = in_.NotesOutOfRange(); n > outOfRangeReported_) {
        logLine(notesOutOfRangeText(n - outOfRangeReported_));
        outOfRangeReported_ = n;
    }
}

void StatusReport::refresh() {
    reportNotesOutOfRange();
    std::optional<RecordingStatus> recording;
    if (recording_.RecordFlag == 1) {
        if (!recordingClock_.isValid()) recordingClock_.start();
        recording = RecordingStatus{recordingClock_.elapsed(), nameBox_->text().toStdString()};
        if (!timer_.isActive()) timer_.start();
    } else {
        recordingClock_.invalidate();
        timer_.stop();
    }
    const live::DeviceWatch::Entry i = devices_.chosenInput(), o = devices_.chosenOutput();
    const PortStatus in{i.name, i.available, in_.State() >= 1};
    const PortStatus out{o.name, o.available, out_.State() >= 1};
    if (line_) line_->setState(QString::fromStdString(statusText(in, out, recording)));
}

} // namespace corvala::shell
