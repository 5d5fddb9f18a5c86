#include "app/shell/setup_control.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>

#include "core/error.h"
#include "core/guard.h"
#include "engine/media/smf_file_io.h"
#include "engine/shell/bounded_read.h"

namespace corvala::shell {

namespace {

constexpr int kRecentSetups = 5;
// A setup is a few hundred bytes; anything past this is no setup.
constexpr std::size_t kMaxSetupBytes = 64 * 1024;
const char* const kFilter = "Corvala setups (*.corvala);;All files (*)";

QSettings settings() {
    return QSettings(QStringLiteral("Corvala"), QStringLiteral("setups"));
}
QString recentKey() {
    return QStringLiteral("recent");
}
QString startKey() {
    return QStringLiteral("startWithLast");
}

} // namespace

SetupControl::SetupControl(const SetupParts& parts, QWidget* window, QMenu* recentMenu)
    : p_(parts), window_(window), recentMenu_(recentMenu) {
    fillRecentMenu();
}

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
    // The port volume is twice the slider's value.
    s.volumeLeft = p_.ports.leftVolume->value() * 2;
    s.volumeRight = p_.ports.rightVolume->value() * 2;
    s.folder = p_.panel->FolderPath().toStdString();
    s.controllersThrough = p_.controllersThrough->isChecked();
    for (int c = 0; c < static_cast<int>(p_.tuningChangeChannel.size()); ++c)
        if (p_.tuningChangeChannel[static_cast<size_t>(c)]->isChecked()) s.tuningChangeChannel = c;
    if (const QString font = p_.soundFonts->soundFontInUse(); !font.isEmpty())
        s.soundFont = font.toStdString();
    return s;
}

void SetupControl::chooseDevice(DropDownList* list, const std::string& name, const char* what) {
    const int index = list->findText(QString::fromStdString(name), Qt::MatchExactly);
    if (index < 0) {
        logLine(std::string("setup: the MIDI ") + what + " \"" + name +
                "\" is not there; keeping \"" + list->currentText().toStdString() + "\"");
        return;
    }
    if (index != list->currentIndex()) list->setListIndex(index);
}

void SetupControl::apply(const Setup& s) {
    if (s.midiOut) chooseDevice(p_.ports.outputList, *s.midiOut, "output");
    if (s.midiIn) chooseDevice(p_.ports.inputList, *s.midiIn, "input");
    for (int i = 0; i < kSetupStrips; ++i) {
        const auto k = static_cast<size_t>(i);
        if (s.enabled[k]) p_.strips.stringEnabled[k]->setValue(*s.enabled[k] ? 1 : 0);
        if (s.offsetText[k])
            p_.strips.offsetBox[k]->setText(QString::fromStdString(*s.offsetText[k]));
        if (s.program[k]) p_.instruments->setProgram(i, static_cast<int16_t>(*s.program[k]));
    }
    if (s.capo) p_.strips.capoSlider->setValue(*s.capo);
    if (s.volumeLeft) p_.ports.leftVolume->setValue(*s.volumeLeft / 2);
    if (s.volumeRight) p_.ports.rightVolume->setValue(*s.volumeRight / 2);
    if (s.folder) {
        const QString folder = QString::fromStdString(*s.folder);
        if (QFileInfo(folder).isDir() && p_.folderList->setPath(folder))
            p_.driveList->showDriveOf(folder);
        else
            logLine("setup: the folder " + *s.folder + " is not there; the file panel stays in " +
                    p_.panel->FolderPath().toStdString());
    }
    if (s.controllersThrough) p_.controllersThrough->setChecked(*s.controllersThrough);
    if (s.tuningChangeChannel)
        p_.tuningChangeChannel[static_cast<size_t>(*s.tuningChangeChannel)]->setChecked(true);
    // Loads in the background; one that cannot be loaded says so itself.
    if (s.soundFont && QString::fromStdString(*s.soundFont) != p_.soundFonts->soundFontInUse())
        p_.soundFonts->use(QString::fromStdString(*s.soundFont));
}

void SetupControl::openFile(const QString& path) {
    const auto text = ReadRegularFilePart(path.toStdString(), 0, kMaxSetupBytes);
    if (!text) throw Error("setup: there is no file " + path.toStdString());
    const SetupReading reading = readSetup(*text);
    apply(reading.setup);
    if (!reading.skipped.empty()) {
        std::string keys;
        for (const std::string& k : reading.skipped)
            keys += (keys.empty() ? "" : ", ") + k;
        logLine("setup " + path.toStdString() + ": skipped " + keys);
    }
    remember(path);
}

void SetupControl::saveFile(const QString& path) {
    const std::string text = writeSetup(current());
    media::PendingFile file(path.toStdString());
    file.write({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    file.commit();
    remember(path);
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
    const QString path = askFile_ ? askFile_(Asking::Open) : askWithDialog(Asking::Open);
    if (!path.isEmpty()) openFile(path);
}

void SetupControl::saveSetup() {
    QString path = askFile_ ? askFile_(Asking::Save) : askWithDialog(Asking::Save);
    if (path.isEmpty()) return;
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".corvala");
    saveFile(path);
}

bool SetupControl::startWithLast() const {
    return settings().value(startKey(), false).toBool();
}

void SetupControl::setStartWithLast(bool on) {
    settings().setValue(startKey(), on);
}

void SetupControl::openAtStart(const QString& fromCommandLine) {
    QString path = fromCommandLine;
    if (path.isEmpty() && startWithLast() && !recent().isEmpty()) path = recent().front();
    if (path.isEmpty()) return;
    guarded("opening the setup", [&] { openFile(QDir::current().absoluteFilePath(path)); });
}

QStringList SetupControl::recent() const {
    return settings().value(recentKey()).toStringList();
}

void SetupControl::remember(const QString& path) {
    QStringList list = recent();
    const QString absolute = QFileInfo(path).absoluteFilePath();
    list.removeAll(absolute);
    list.prepend(absolute);
    while (list.size() > kRecentSetups)
        list.removeLast();
    settings().setValue(recentKey(), list);
    fillRecentMenu();
}

void SetupControl::fillRecentMenu() {
    recentMenu_->clear();
    const QStringList list = recent();
    for (int i = 0; i < list.size(); ++i) {
        QAction* a = recentMenu_->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(list[i]));
        a->setObjectName(QStringLiteral("mnuRecentSetup%1").arg(i + 1));
        const QString path = list[i];
        QObject::connect(a, &QAction::triggered, window_,
                         [this, path] { guarded("opening the setup", [&] { openFile(path); }); });
    }
    recentMenu_->setEnabled(!list.isEmpty());
}

} // namespace corvala::shell
