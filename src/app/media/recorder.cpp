#include "app/media/recorder.h"

#include <QPalette>
#include <cstdlib>

#include "core/error.h"
#include "core/guard.h"
#include "engine/media/folder_path.h"
#include "engine/media/smf_file_io.h"
#include "engine/media/take_name.h"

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
    out_.setAction(1);
}

void Recorder::start() {
    // The new take would empty the track that holds the unsaved one.
    if (unsaved_) saveRecording();
    const TakeName name = checkTakeName(c_.Text3->text().toStdString());
    if (!name.problem.empty()) {
        showProblem("Not recording: " + name.problem + ".");
        throw Error("not recording: " + name.problem);
    }
    c_.Text3->setText(QString::fromStdString(name.name));
    showProblem({});
    rec_.RecordFlag = 1;
    showState(true);
    file_.setTrack(1);
    file_.setAction(9);
    playMidiFile_(1);
    ports_.startInput();
}

void Recorder::saveRecording() {
    panel_.setFolderPathFromFileList();
    saveInto(panel_.FolderPath().toStdString());
}

void Recorder::saveInto(const std::string& folder) {
    removeLeftoverTemporaryFiles(folder);
    unsaved_ = true;
    try {
        const TakeName name = checkTakeName(c_.Text3->text().toStdString());
        if (!name.problem.empty()) throw Error(name.problem);
        const std::string used = freeTakeName(folder, name.name);
        c_.Text3->setText(QString::fromStdString(used));
        file_.setFilePath(folder + used);
        for (int16_t code : {11, 5, 2, 0})
            file_.setAction(code);
    } catch (const Error& e) {
        showProblem(std::string("Take not saved (") + e.what() +
                    "). It is kept: use File, Save As to save it.");
        throw;
    }
    unsaved_ = false;
    showProblem({});
}

void Recorder::acceptSaveAs() {
    const TakeName name = checkTakeName(c_.Text4->text().toStdString());
    if (!name.problem.empty()) {
        showProblem("Name refused: " + name.problem + ".");
        logLine("Save As: name refused: " + name.problem);
        return;
    }
    c_.Text4->setText(QString::fromStdString(name.name));
    panel_.acceptSaveAs();
    if (unsaved_ && rec_.RecordFlag == 0) saveRecording();
}

void Recorder::removeLeftovers() noexcept {
    removeLeftoverTemporaryFiles(panel_.FolderPath().toStdString());
}

void Recorder::showProblem(const std::string& text) {
    c_.Message->setCaption(QString::fromStdString(text));
}

void Recorder::writeRunningRecording() noexcept {
    // A take whose save failed gets one more try too.
    if (rec_.RecordFlag == 0 && !unsaved_) return;
    rec_.RecordStarted = false;
    rec_.RecordFlag = 0;
    if (guarded("writing the running recording", [this] { saveRecording(); })) return;
    // The program is ending and the take would be lost: the home folder takes it.
    const char* home = std::getenv("HOME");
    if (!home || home[0] == '\0') return;
    guarded("writing the take to the home folder", [&] {
        if (!checkTakeName(c_.Text3->text().toStdString()).problem.empty())
            c_.Text3->setText(QStringLiteral("Untitled.mid"));
        saveInto(folderPath(home));
    });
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
