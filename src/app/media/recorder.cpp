#include "app/media/recorder.h"

#include <QPalette>

#include "core/guard.h"
#include "widgets/window_palette.h"

namespace corvala::media {

namespace {

const QColor kStopped(255, 0, 0);
const QColor kRecording(128, 255, 255);

void setLabelBack(shell::Label* label, const QColor& c) {
    QPalette pal = label->palette();
    pal.setColor(QPalette::Window, c);
    label->setPalette(pal);
    label->setAutoFillBackground(true);
}

// The name keeps its text colour while the box is locked, so it stays readable.
void setTextBack(shell::TextBox* box, const QColor& c) {
    box->setStyleSheet(QStringLiteral("QLineEdit { background-color: %1; color: %2; }")
                           .arg(c.name(), shell::kWindowText.name()));
}

} // namespace

Recorder::Recorder(const RecorderControls& c, live::MidiInputPort& in, live::MidiOutputPort& out,
                   live::RecordingState& recording, MidiFile& file, live::PortControl& ports,
                   FilePanel& panel, std::function<void(int16_t)> playMidiFile)
    : c_(c), in_(in), out_(out), rec_(recording), file_(file), ports_(ports), panel_(panel),
      playMidiFile_(std::move(playMidiFile)) {}

void Recorder::toggleRecording() {
    if (c_.nameBox->text().isEmpty()) {
        in_.setRecorderSwitch(false);
        return;
    }
    guarded("toggleRecording", [this] {
        if (rec_.RecordFlag != 0)
            stop();
        else
            start();
    });
    in_.setRecorderSwitch(true);
}

void Recorder::stop() {
    rec_.RecordStarted = false;
    showState(false);
    rec_.RecordFlag = 0;
    ports_.stopInput();
    saveRecording();
    panel_.refreshLists();
    // Both ports come back, the input as Return reopens it, so the guitar
    // plays on.
    out_.setAction(1);
    ports_.startInput();
}

void Recorder::start() {
    rec_.RecordFlag = 1;
    showState(true);
    file_.setTrack(1);
    file_.beginTrack();
    playMidiFile_(1);
    ports_.startInput();
}

void Recorder::saveRecording() {
    panel_.setFolderPathFromFileList();
    file_.setFilePath((panel_.FolderPath() + c_.nameBox->text()).toStdString());
    file_.save();
}

void Recorder::writeRunningRecording() noexcept {
    if (rec_.RecordFlag == 0) return;
    rec_.RecordStarted = false;
    rec_.RecordFlag = 0;
    guarded("writing the running recording", [this] { saveRecording(); });
}

void Recorder::showState(bool recording) {
    const QColor& back = recording ? kRecording : kStopped;
    c_.recordButton->setBackColor(back);
    setTextBack(c_.nameBox, back);
    setLabelBack(c_.recordLabel, back);
    c_.recordLabel->setCaption(recording ? QStringLiteral("Stop") : QStringLiteral("Record"));
    c_.nameHolder->setEnabled(!recording);
    c_.recordButton->setText(recording ? QStringLiteral("|") : QStringLiteral(">"));
}

} // namespace corvala::media
