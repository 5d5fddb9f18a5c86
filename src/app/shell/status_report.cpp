/*
 * Turns the chosen ports, the recording flag, the player and the loss counters into status-line
 * text and log lines. The constructor records the counters' current values as a baseline, so only
 * later increases are reported. It also registers a log listener that posts each line to the
 * status line through a queued call. refresh builds PortStatus values and an optional
 * RecordingStatus for statusText, and reportCounts logs how much each counter grew. The timer
 * calls tick; keepTicking resets the idle count and starts the timer, so it stops one tick after
 * the last reason to run.
 */
#include "app/shell/status_report.h"

#include <QFileInfo>

#include "app/shell/status_text.h"
#include "core/guard.h"
#include "core/log_listener.h"

namespace corvala::shell {

StatusReport::StatusReport(StatusLine* line, const live::DeviceWatch& devices,
                           live::MidiInputPort& in, live::MidiOutputPort& out,
                           const live::RecordingState& recording, const TextBox* nameBox,
                           const media::SoundPlayer& player,
                           const live::SoundFontChoice& soundFonts)
    : line_(line), devices_(devices), in_(in), out_(out), recording_(recording), nameBox_(nameBox),
      player_(player), soundFonts_(soundFonts), outOfRangeReported_(in.NotesOutOfRange()),
      lossesReported_{live::deliveryLosses(live::DeliveryLoss::QueueFull),
                      live::deliveryLosses(live::DeliveryLoss::TooLarge)},
      // Lines come from any thread; the line shows them on its own.
      listener_([line = line_](const std::string& text) {
          // The queued call runs the lambda on the status line's thread. The text is copied into a
          // QString at capture, so the caller's string may go away.
          QMetaObject::invokeMethod(
              line,
              [line, text = QString::fromStdString(text)] {
                  // line is a QPointer, so it is null once the status line has been deleted before
                  // the queued call runs.
                  if (line) line->showProblem(text);
              },
              Qt::QueuedConnection);
      }) {
    timer_.setInterval(kIntervalMs);
    // guarded turns any exception from tick into a log line, so none escapes into the event loop.
    timer_.callOnTimeout([this] { guarded("the status line", [this] { tick(); }); });
}

void StatusReport::reportCounts() {
    // Only growth is logged. For example, with 5 already reported and the counter at 8, one line
    // says 3 and 5 becomes 8; an unchanged counter logs nothing.
    if (const uint64_t n = in_.NotesOutOfRange(); n > outOfRangeReported_) {
        logLine(notesOutOfRangeText(n - outOfRangeReported_));
        outOfRangeReported_ = n;
    }
    reportLosses();
}

void StatusReport::reportLosses() {
    constexpr std::array causes{live::DeliveryLoss::QueueFull, live::DeliveryLoss::TooLarge};
    std::array<uint64_t, 2> now{};
    bool fresh = false;
    for (const auto cause : causes) {
        // The arrays are indexed by the cause's enum value, so the two causes must convert to 0
        // and 1.
        now[static_cast<size_t>(cause)] = live::deliveryLosses(cause);
        fresh |= now[static_cast<size_t>(cause)] > lossesReported_[static_cast<size_t>(cause)];
    }
    if (!fresh) return;
    // Runs before the throttle check, so a withheld report still gets a tick that says it.
    keepTicking();
    // Said within the last second: the timer's next tick says the rest (a
    // little early is fine, the tick itself may come a little early).
    if (lossesSaid_.isValid() && lossesSaid_.elapsed() < kIntervalMs * 9 / 10) return;
    // lossesReported_ changes only here, so counts withheld by the throttle are added into the
    // next line. For example, 2 losses then 3 more within 900 ms give one line of 5.
    for (const auto cause : causes) {
        uint64_t& reported = lossesReported_[static_cast<size_t>(cause)];
        if (const uint64_t n = now[static_cast<size_t>(cause)]; n > reported) {
            logLine(deliveryLossText(cause, n - reported));
            reported = n;
        }
    }
    lossesSaid_.start();
}

void StatusReport::keepTicking() {
    idleTicks_ = 0;
    if (!timer_.isActive()) timer_.start();
}

void StatusReport::tick() {
    refresh();
    // keepTicking sets the count to 0. The first tick without a new cause raises it to 1 and keeps
    // running; the next raises it to 2 and stops the timer.
    if (++idleTicks_ > 1) timer_.stop();
}

void StatusReport::refresh() {
    // Before the counters: once the player is done, what it lost is counted.
    const bool playing = player_.playing();
    reportCounts();
    std::optional<RecordingStatus> recording;
    if (recording_.RecordFlag == 1) {
        // The clock starts at the first refresh that sees the flag, and is invalidated when the
        // flag drops, so each recording counts from 0.
        if (!recordingClock_.isValid()) recordingClock_.start();
        // nameBox_ is read without a null check, so it must exist while a recording runs.
        recording = RecordingStatus{recordingClock_.elapsed(), nameBox_->text().toStdString()};
    } else {
        recordingClock_.invalidate();
    }
    if (recording || playing) keepTicking();
    const live::DeviceWatch::Entry i = devices_.chosenInput(), o = devices_.chosenOutput();
    // A port counts as connected when its State() is 1 or more.
    const PortStatus in{i.name, i.available, in_.State() >= 1, {}};
    PortStatus out{o.name, o.available, out_.State() >= 1, {}};
    // The SoundFont is named only for the two synthesizer outputs, and only by its file name
    // without the folder.
    if (o.name == live::SynthBackend::defaultOutputName ||
        o.name == live::SynthBackend::synthesizerName)
        out.soundFont = QFileInfo(soundFonts_.soundFontInUse()).fileName().toStdString();
    if (line_) line_->setState(QString::fromStdString(statusText(in, out, recording)));
}

} // namespace corvala::shell
