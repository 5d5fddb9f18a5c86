/*
 * SetupControl copies the window's controls into a Setup and sets them back from one, and it reads
 * and writes Setups as files through readSetup and writeSetup. Both opening and saving then call
 * remember, which puts the file's absolute path first in a per-user list of at most kRecentSetups
 * paths, stores the list and rebuilds the recent menu. Each read or write of that list or of the
 * start-up choice opens the store anew through openStore, and a store that cannot be opened reads
 * as an empty list or false. File problems are thrown as Error, while apply only logs what it
 * cannot set and goes on.
 */
#include "app/shell/setup_control.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include "app/shell/settings_file.h"
#include "core/error.h"
#include "core/guard.h"
#include "core/quoted_text.h"
#include "engine/media/smf_file_io.h"
#include "engine/shell/bounded_read.h"

namespace corvala::shell {

namespace {

constexpr int kRecentSetups = 5;
// A setup is a few hundred bytes; a larger file is refused whole, never cut.
constexpr std::size_t kMaxSetupBytes = 64 * 1024;
const char* const kFilter = "Corvala setups (*.corvala);;All files (*)";
const char* const kSettingsWhat = "the recent setups and the start-up choice";

// A fresh store is opened on every call, and nothing is cached between reads and writes.
std::unique_ptr<QSettings> settings(Purpose purpose = Purpose::Read) {
    return SetupControl::openStore(purpose);
}

// A path or a file's text as a line may show it.
std::string shown(const QString& text) {
    return printableText(text.toStdString(), 200);
}
std::string shown(const std::string& text) {
    return printableText(text, 200);
}

// The folder a setup file is in.
std::string folderOf(const QString& path) {
    return QFileInfo(path).absolutePath().toStdString();
}
// The recent paths are kept as a string list under one key, and the start-up choice as a bool
// under the other.
QString recentKey() {
    return QStringLiteral("recent");
}
QString startKey() {
    return QStringLiteral("startWithLast");
}

} // namespace

std::unique_ptr<QSettings> SetupControl::openStore(Purpose purpose) {
    return OpenSettings(UserSettingsPath(QStringLiteral("setups")), kSettingsWhat, purpose);
}

SetupControl::SetupControl(const SetupParts& parts, QWidget* window, QMenu* recentMenu)
    : p_(parts), window_(window), recentMenu_(recentMenu) {
    fillRecentMenu();
}

// A list with no current entry (index -1) leaves that device unset, so applying the setup later
// keeps whatever device is chosen then.
Setup SetupControl::current() const {
    Setup s;
    if (p_.ports.inputList->currentIndex() >= 0)
        s.midiIn = p_.ports.inputList->currentText().toStdString();
    if (p_.ports.outputList->currentIndex() >= 0)
        s.midiOut = p_.ports.outputList->currentText().toStdString();
    for (int i = 0; i < kSetupStrips; ++i) {
        const auto k = static_cast<size_t>(i);
        s.offsetText[k] = p_.strips.offsetBox[k]->text().toStdString();
        s.enabled[k] = p_.strips.stringEnabled[k]->value() == 1;
        s.program[k] = p_.instruments->ChannelProgram()[k];
    }
    s.capo = p_.strips.capoSlider->value();
    // The port volume is twice the slider's value; an output without volume
    // control has none to keep (its sliders are off and read 0).
    if (p_.ports.leftVolume->isEnabled()) {
        s.volumeLeft = p_.ports.leftVolume->value() * 2;
        s.volumeRight = p_.ports.rightVolume->value() * 2;
    }
    s.folder = p_.panel->FolderPath().toStdString();
    s.controllersThrough = p_.controllersThrough->isChecked();
    // Entry 0 is Off and entries 1..16 are the channels; if several are checked the last one wins,
    // and if none is checked the field stays unset.
    for (int c = 0; c < static_cast<int>(p_.tuningChangeChannel.size()); ++c)
        if (p_.tuningChangeChannel[static_cast<size_t>(c)]->isChecked()) s.tuningChangeChannel = c;
    s.playAlong = p_.playAlong->isChecked();
    for (int i = 0; i < live::kFootActions; ++i)
        s.foot[static_cast<size_t>(i)] = p_.foot->bindings()[static_cast<size_t>(i)];
    // An empty name leaves the field unset, so apply then keeps the SoundFont that is in use.
    if (const QString font = p_.soundFonts->soundFontInUse(); !font.isEmpty())
        s.soundFont = font.toStdString();
    return s;
}

bool SetupControl::chooseDevice(DropDownList* list, const std::string& name, const char* what) {
    // Only an exact match counts, so a name that differs in any character is treated as missing.
    const int index = list->findText(QString::fromStdString(name), Qt::MatchExactly);
    if (index < 0) {
        logLine(std::string("setup: the MIDI ") + what + " \"" + shown(name) +
                "\" is not there; keeping \"" + shown(list->currentText()) + "\"");
        return false;
    }
    // The index is set only when it differs, so naming the device already chosen changes nothing.
    if (index != list->currentIndex()) list->setListIndex(index);
    return true;
}

void SetupControl::apply(const Setup& s) {
    // The volumes belong to the output the setup names: one kept in its
    // place keeps its own.
    const bool ownOutput = !s.midiOut || chooseDevice(p_.ports.outputList, *s.midiOut, "output");
    if (s.midiIn) chooseDevice(p_.ports.inputList, *s.midiIn, "input");
    for (int i = 0; i < kSetupStrips; ++i) {
        const auto k = static_cast<size_t>(i);
        // Each field is applied only when the setup holds it, and any field it lacks leaves its
        // control as it is.
        if (s.enabled[k]) p_.strips.stringEnabled[k]->setValue(*s.enabled[k] ? 1 : 0);
        if (s.offsetText[k])
            p_.strips.offsetBox[k]->setText(QString::fromStdString(*s.offsetText[k]));
        if (s.program[k]) p_.instruments->setProgram(i, static_cast<int16_t>(*s.program[k]));
    }
    if (s.capo) p_.strips.capoSlider->setValue(*s.capo);
    if (ownOutput && p_.ports.leftVolume->isEnabled()) {
        // Stored volumes are twice the slider value, so a stored 100 sets the slider to 50 and an
        // odd value rounds down.
        if (s.volumeLeft) p_.ports.leftVolume->setValue(*s.volumeLeft / 2);
        if (s.volumeRight) p_.ports.rightVolume->setValue(*s.volumeRight / 2);
    }
    if (s.folder) {
        const QString folder = QString::fromStdString(*s.folder);
        // The drive list follows only when the folder list accepted the path; otherwise the log
        // names the folder the panel keeps.
        if (QFileInfo(folder).isDir() && p_.folderList->setPath(folder))
            p_.driveList->showDriveOf(folder);
        else
            logLine("setup: the folder " + shown(*s.folder) +
                    " is not there; the file panel stays in " + shown(p_.panel->FolderPath()));
    }
    if (s.controllersThrough) p_.controllersThrough->setChecked(*s.controllersThrough);
    if (s.tuningChangeChannel)
        p_.tuningChangeChannel[static_cast<size_t>(*s.tuningChangeChannel)]->setChecked(true);
    if (s.playAlong) p_.playAlong->setChecked(*s.playAlong);
    // The bindings start from the current ones, only the actions the setup names are replaced, and
    // setBindings runs once, only if at least one was named.
    live::FootBindings foot = p_.foot->bindings();
    bool footNamed = false;
    for (int i = 0; i < live::kFootActions; ++i)
        if (const auto& b = s.foot[static_cast<size_t>(i)]) {
            foot[static_cast<size_t>(i)] = *b;
            footNamed = true;
        }
    if (footNamed) p_.foot->setBindings(foot);
    // Loads in the background; one that cannot be loaded says so itself.
    if (s.soundFont && QString::fromStdString(*s.soundFont) != p_.soundFonts->soundFontInUse())
        p_.soundFonts->use(QString::fromStdString(*s.soundFont));
}

void SetupControl::openFile(const QString& path) {
    // The check comes before anything is read, so no control changes while a file plays.
    if (p_.playerOn && p_.playerOn())
        throw Error("setup not opened: a file is playing; press Return to go back to live first");
    // remember runs only after applyFile returns, so a throw leaves the recent list as it was.
    applyFile(path);
    remember(path);
}

void SetupControl::applyFile(const QString& path) {
    // One byte more than a setup may hold tells a file that is too large.
    const auto text = ReadRegularFilePart(path.toStdString(), 0, kMaxSetupBytes + 1);
    if (!text) throw Error("setup: there is no file " + shown(path));
    if (text->size() > kMaxSetupBytes)
        throw Error("setup " + shown(path) + " not opened: it is larger than " +
                    std::to_string(kMaxSetupBytes / 1024) + " KiB");
    // Whatever readSetup produced is applied even when some keys were skipped; those keys are only
    // logged, each cut to 40 characters and the whole list to 300.
    const SetupReading reading = readSetup(*text);
    apply(reading.setup);
    if (!reading.skipped.empty()) {
        std::string keys;
        for (const std::string& k : reading.skipped)
            keys += (keys.empty() ? "" : ", ") + printableText(k, 40);
        logLine("setup " + shown(path) + ": skipped " + printableText(keys, 300));
    }
}

void SetupControl::saveFile(const QString& path) {
    writeFile(path);
    remember(path);
}

void SetupControl::writeFile(const QString& path) const {
    const std::string text = writeSetup(current());
    // What an interrupted save left beside the setups is not kept.
    media::removeLeftoverTemporaryFiles(folderOf(path));
    media::PendingFile file(path.toStdString());
    file.write({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    file.commit();
}

QString SetupControl::askWithDialog(Asking asking) const {
    const QString filter = QString::fromLatin1(kFilter);
    if (asking == Asking::Open)
        return QFileDialog::getOpenFileName(window_, QStringLiteral("Open Setup"),
                                            p_.panel->FolderPath(), filter);
    return QFileDialog::getSaveFileName(window_, QStringLiteral("Save Setup"),
                                        p_.panel->FolderPath(), filter);
}

void SetupControl::openSetup() {
    // An asker that has been set replaces the dialog, and an empty path from either one means the
    // player cancelled, so nothing happens.
    const QString path = askFile_ ? askFile_(Asking::Open) : askWithDialog(Asking::Open);
    if (!path.isEmpty()) openFile(path);
}

void SetupControl::saveSetup() {
    QString path = askFile_ ? askFile_(Asking::Save) : askWithDialog(Asking::Save);
    if (path.isEmpty()) return;
    // Only a name with no suffix at all gets one: "gig" becomes "gig.corvala", while "gig.txt" is
    // kept as it is.
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".corvala");
    saveFile(path);
}

bool SetupControl::startWithLast() const {
    const auto store = settings();
    // A store that cannot be opened reads as false, so start-up then opens nothing from the recent
    // list.
    return store && store->value(startKey(), false).toBool();
}

bool SetupControl::setStartWithLast(bool on) {
    // KeepAChoice makes a failure to open or store be said every time, not once per cause.
    const auto store = settings(Purpose::KeepAChoice);
    if (!store) return false;
    store->setValue(startKey(), on);
    return StoreSettings(*store, kSettingsWhat, Purpose::KeepAChoice);
}

void SetupControl::openAtStart(const QString& fromCommandLine) {
    // Leftovers are cleared in every recent setup's folder, even when no setup is opened
    // afterwards.
    const QStringList known = recent();
    for (const QString& setup : known)
        media::removeLeftoverTemporaryFiles(folderOf(setup));
    QString path = fromCommandLine;
    // A path from the command line wins; the most recent setup is used only when none was given
    // and the start-up choice is on.
    if (path.isEmpty() && startWithLast() && !known.isEmpty()) path = known.front();
    if (path.isEmpty()) return;
    // A relative command-line path is resolved against the current folder.
    guarded("opening the setup", [&] { openFile(QDir::current().absoluteFilePath(path)); });
}

QStringList SetupControl::recent() const {
    const auto store = settings();
    return store ? store->value(recentKey()).toStringList() : QStringList{};
}

void SetupControl::remember(const QString& path) {
    const auto store = settings(Purpose::KeepAChoice);
    if (!store) return;
    QStringList list = store->value(recentKey()).toStringList();
    // Paths are stored absolute, and removeAll before prepend moves a repeat to the top: opening C
    // when the list is A,B,C,D,E gives C,A,B,D,E.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    list.removeAll(absolute);
    list.prepend(absolute);
    while (list.size() > kRecentSetups)
        list.removeLast();
    store->setValue(recentKey(), list);
    StoreSettings(*store, kSettingsWhat, Purpose::KeepAChoice);
    // The menu is rebuilt by reading the store again, not from the local list.
    fillRecentMenu();
}

void SetupControl::fillRecentMenu() {
    recentMenu_->clear();
    const QStringList list = recent();
    for (int i = 0; i < list.size(); ++i) {
        QAction* a = recentMenu_->addAction(
            QStringLiteral("&%1 %2").arg(i + 1).arg(QString::fromStdString(shown(list[i]))));
        a->setObjectName(QStringLiteral("mnuRecentSetup%1").arg(i + 1));
        // Each action captures its own copy of the path, which is the stored path itself and not
        // the shortened printable text the menu shows.
        const QString path = list[i];
        QObject::connect(a, &QAction::triggered, window_,
                         [this, path] { guarded("opening the setup", [&] { openFile(path); }); });
    }
    // An empty list disables the menu.
    recentMenu_->setEnabled(!list.isEmpty());
}

} // namespace corvala::shell
