#include "app/media/recorder.h"

#include <QPalette>

#include "core/guard.h"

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

void setTextBack(shell::TextBox* box, const QColor& c) {
    box->setStyleSheet(QStringLiteral("QLineEdit { background-color: %1; }").arg(c.name()));
}

} // namespace

Recorder::Recorder(const RecorderControls& c, live::MidiInputPort& in, live::MidiOutputPort& out,
                   live::RecordingState& recording, MidiFile& file, live::PortControl& ports,
                   FilePanel& panel, std::function<void(int16_t)> playMidiFile)
    : c_(c), in_(in), out_(out), rec_(recording), file_(file), ports_(ports), panel_(panel),
      playMidiFile_(std::move(playMidiFile)) {}

void Recorder::toggleRecording() {
    if (c_.Text3->text().isEmpty()) {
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
    // Only the output comes back; the input waits for a device choice or Return.
    out_.open();
}

void Recorder::start() {
    rec_.RecordFlag = 1;
    showState(true);
    file_.setTrack(1);
    file_.setAction(9);
    playMidiFile_(1);
    ports_.startInput();
}

void Recorder::saveRecording() {
    panel_.setFolderPathFromFileList();
    file_.setFilePath((panel_.FolderPath() + c_.Text3->text()).toStdString());
    for (int16_t code : {11, 5, 2, 0})
        file_.setAction(code);
}

void Recorder::writeRunningRecording() noexcept {
    if (rec_.RecordFlag == 0) return;
    rec_.RecordStarted = false;
    rec_.RecordFlag = 0;
    guarded("writing the running recording", [this] { saveRecording(); });
}

void Recorder::showState(bool recording) {
    const QColor& back = recording ? kRecording : kStopped;
    c_.Command1->setBackColor(back);
    setTextBack(c_.Text3, back);
    setLabelBack(c_.Label7, back);
    c_.Label7->setCaption(recording ? QStringLiteral("Stop") : QStringLiteral("Record"));
    c_.Picture4->setEnabled(!recording);
    c_.Command1->setText(recording ? QStringLiteral("|") : QStringLiteral(">"));
}

} // namespace corvala::media
