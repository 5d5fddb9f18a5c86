/*
 * Runs the record button's cycle. toggleRecording picks start or stop from the shared RecordFlag.
 * start checks the take's name, marks the state and begins track 1 of the MIDI file; stop ends the
 * take, writes it and brings the ports back. Every write goes through saveRecording into saveInto,
 * which keeps unsaved_ true until the file is written, so a take that fails to save stays in
 * memory for Save As, the next Record or writeRunningRecording. A take started while a file plays
 * along counts from that file's origin and leaves the ports alone at both ends.
 */
#include "app/media/recorder.h"

#include <QPalette>
#include <cstdlib>

#include "core/error.h"
#include "core/guard.h"
#include "engine/media/folder_path.h"
#include "engine/media/smf_file_io.h"
#include "engine/media/take_name.h"
#include "widgets/window_palette.h"

namespace corvala::media {

namespace {

// Backgrounds that showState gives the button, the name box and the label: kStopped while idle,
// kRecording while a take runs.
const QColor kStopped(255, 0, 0);
const QColor kRecording(128, 255, 255);

void setLabelBack(shell::Label* label, const QColor& c) {
    QPalette pal = label->palette();
    pal.setColor(QPalette::Window, c);
    label->setPalette(pal);
    // A label paints no Window background unless auto-fill is on, so without this the palette
    // colour would not show.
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
    // With an empty name nothing starts or stops, and the switch is set false rather than true.
    if (c_.nameBox->text().isEmpty()) {
        in_.setRecorderSwitch(false);
        return;
    }
    // start throws on a refused name and saveInto on a failed write; guarded turns either into one
    // log line, so the switch below is still set.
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
    rec_.alongOrigin = nullptr;
    showState(false);
    rec_.RecordFlag = 0;
    if (alongTake_) {
        // The guitar and the file play on; only the take ends.
        alongTake_ = false;
        saveRecording();
        panel_.refreshLists();
        return;
    }
    // The input stops before the write, so the track is saved while no input runs.
    ports_.stopInput();
    // If saving throws, the rest of stop is skipped and the exception reaches the guard in
    // toggleRecording.
    saveRecording();
    panel_.refreshLists();
    // Both ports come back, the input as Return reopens it, so the guitar
    // plays on.
    out_.open();
    ports_.startInput();
}

void Recorder::start() {
    // The new take would empty the track that holds the unsaved one.
    if (unsaved_) saveRecording();
    // checkTakeName may return a name that differs from the typed text; it is written back to the
    // box below, so the box shows what will be saved.
    const TakeName name = checkTakeName(c_.nameBox->text().toStdString());
    if (!name.problem.empty()) {
        showProblem("Not recording: " + name.problem + ".");
        throw Error("not recording: " + name.problem);
    }
    c_.nameBox->setText(QString::fromStdString(name.name));
    showProblem({});
    rec_.RecordFlag = 1;
    rec_.take.restart();
    showState(true);
    // Track 1 receives the take, and beginTrack starts it afresh, which is why an unsaved take is
    // saved first.
    file_.setTrack(1);
    file_.beginTrack();
    // While a file plays along, the take counts from the file's origin, and neither the track
    // sender nor the input is started here.
    if (playingAlong_ && playingAlong_()) {
        rec_.alongOrigin = playingAlongSince_;
        alongTake_ = true;
        return;
    }
    playMidiFile_(1);
    ports_.startInput();
}

void Recorder::saveRecording() {
    panel_.setFolderPathFromFileList();
    saveInto(panel_.FolderPath().toStdString());
}

void Recorder::saveInto(const std::string& folder) {
    removeLeftoverTemporaryFiles(folder);
    // unsaved_ is set before the attempt and cleared only after file_.save() returns, so any throw
    // leaves the take marked unsaved.
    unsaved_ = true;
    try {
        const TakeName name = checkTakeName(c_.nameBox->text().toStdString());
        if (!name.problem.empty()) throw Error(name.problem);
        // When the name is taken, freeTakeName picks a free numbered name; the box then shows the
        // name actually written.
        const std::string used = freeTakeName(folder, name.name);
        c_.nameBox->setText(QString::fromStdString(used));
        file_.setFilePath(folder + used);
        file_.save();
    } catch (const Error& e) {
        const std::string problem = std::string("Take not saved (") + e.what() +
                                    "). It is kept: use File, Save As to save it.";
        showProblem(problem);
        throw Error(problem);
    }
    unsaved_ = false;
    showProblem({});
}

void Recorder::acceptSaveAs() {
    const TakeName name = checkTakeName(c_.saveAsNameBox->text().toStdString());
    if (!name.problem.empty()) {
        showProblem("Name refused: " + name.problem + ".");
        logLine("Save As: name refused: " + name.problem);
        return;
    }
    c_.saveAsNameBox->setText(QString::fromStdString(name.name));
    // The refusal no longer applies; a take still unsaved keeps its own line
    // until it is saved.
    if (!unsaved_) showProblem({});
    panel_.acceptSaveAs();
    // A running take is left alone here; it is written under the new name when it stops.
    if (unsaved_ && rec_.RecordFlag == 0) saveRecording();
}

void Recorder::removeLeftovers() noexcept {
    removeLeftoverTemporaryFiles(panel_.FolderPath().toStdString());
}

void Recorder::showProblem(const std::string& text) {
    c_.message->setCaption(QString::fromStdString(text));
}

void Recorder::writeRunningRecording() noexcept {
    // A take whose save failed gets one more try too.
    if (rec_.RecordFlag == 0 && !unsaved_) return;
    // The state is cleared as stop would clear it, but the ports are not touched.
    rec_.RecordStarted = false;
    rec_.alongOrigin = nullptr;
    rec_.RecordFlag = 0;
    // guarded yields true when the save succeeded, and then nothing more is needed.
    if (guarded("writing the running recording", [this] { saveRecording(); })) return;
    // The program is ending and the take would be lost: the home folder takes it.
    const char* home = std::getenv("HOME");
    // Without HOME the take stays in memory only.
    if (!home || home[0] == '\0') return;
    guarded("writing the take to the home folder", [&] {
        // A refused name is replaced, so saveInto's own name check passes; freeTakeName numbers it
        // if that file exists.
        if (!checkTakeName(c_.nameBox->text().toStdString()).problem.empty())
            c_.nameBox->setText(QStringLiteral("Untitled.mid"));
        saveInto(folderPath(home));
    });
}

void Recorder::showState(bool recording) {
    const QColor& back = recording ? kRecording : kStopped;
    c_.recordButton->setBackColor(back);
    setTextBack(c_.nameBox, back);
    setLabelBack(c_.recordLabel, back);
    c_.recordLabel->setCaption(recording ? QStringLiteral("Stop") : QStringLiteral("Record"));
    // The name cannot be edited while a take runs.
    c_.nameHolder->setEnabled(!recording);
    c_.recordButton->setText(recording ? QStringLiteral("|") : QStringLiteral(">"));
}

} // namespace corvala::media
