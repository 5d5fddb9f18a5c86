#include "app/shell/status_report.h"

#include <QFileInfo>

#include "app/shell/status_text.h"
#include "core/guard.h"
#include "core/log_listener.h"

namespace corvala::shell {

StatusReport::StatusReport(StatusLine* line, const live::DeviceWatch& devices,
                           live::MidiInputPort& in, live::MidiOutputPort& out,
                           const live::RecordingState& recording, const TextBox* nameBox,
                           const live::SoundFontChoice& soundFonts)
    : line_(line), devices_(devices), in_(in), out_(out), recording_(recording), nameBox_(nameBox),
      soundFonts_(soundFonts), outOfRangeReported_(in.NotesOutOfRange()),
      lossesReported_{live::deliveryLosses(live::DeliveryLoss::QueueFull),
                      live::deliveryLosses(live::DeliveryLoss::TooLarge)},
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
    timer_.start();
}

void StatusReport::refresh() {
    if (const uint64_t n = in_.NotesOutOfRange(); n > outOfRangeReported_) {
        logLine(notesOutOfRangeText(n - outOfRangeReported_));
        outOfRangeReported_ = n;
    }
    for (const auto cause : {live::DeliveryLoss::QueueFull, live::DeliveryLoss::TooLarge}) {
        uint64_t& reported = lossesReported_[static_cast<size_t>(cause)];
        if (const uint64_t n = live::deliveryLosses(cause); n > reported) {
            logLine(deliveryLossText(cause, n - reported));
            reported = n;
        }
    }
    std::optional<RecordingStatus> recording;
    if (recording_.RecordFlag == 1) {
        if (!recordingClock_.isValid()) recordingClock_.start();
        recording = RecordingStatus{recordingClock_.elapsed(), nameBox_->text().toStdString()};
    } else {
        recordingClock_.invalidate();
    }
    const live::DeviceWatch::Entry i = devices_.chosenInput(), o = devices_.chosenOutput();
    const PortStatus in{i.name, i.available, in_.State() >= 1, {}};
    PortStatus out{o.name, o.available, out_.State() >= 1, {}};
    if (o.name == live::SynthBackend::defaultOutputName ||
        o.name == live::SynthBackend::synthesizerName)
        out.soundFont = QFileInfo(soundFonts_.soundFontInUse()).fileName().toStdString();
    if (line_) line_->setState(QString::fromStdString(statusText(in, out, recording)));
}

} // namespace corvala::shell
