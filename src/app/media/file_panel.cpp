#include "app/media/file_panel.h"

#include "core/guard.h"
#include "engine/media/folder_path.h"

namespace corvala::media {

void FilePanel::hideFilePanel() {
    const std::initializer_list<QWidget*> six = {c_.driveList, c_.folderList,   c_.fileList,
                                                 c_.saveAsOk,  c_.saveAsCancel, c_.saveAsNameBox};
    for (QWidget* w : six)
        w->lower();
    for (QWidget* w : six)
        w->setVisible(false);
}

void FilePanel::setFolderPathFromFileList() {
    folderPath_ = QString::fromStdString(folderPath(c_.fileList->path().toStdString()));
}

void FilePanel::refreshLists() {
    c_.folderList->refresh();
    c_.fileList->refresh();
}

// Raises the seven controls, then makes the pattern box visible, then the
// other six; the lists show the folder as it is now, not as it was when
// entered.
void FilePanel::show(std::initializer_list<QWidget*> six) {
    refreshLists();
    for (QWidget* w : six)
        w->raise();
    c_.patternBox->raise();
    c_.patternBox->setVisible(true);
    for (QWidget* w : six)
        w->setVisible(true);
}

// Lowers and hides the six and then the pattern box, and unticks the pattern box.
void FilePanel::close(std::initializer_list<QWidget*> six) {
    for (QWidget* w : six) {
        w->lower();
        w->setVisible(false);
    }
    c_.patternBox->lower();
    c_.patternBox->setVisible(false);
    c_.patternBox->setValue(0);
}

void FilePanel::showSaveAs() {
    show(
        {c_.driveList, c_.folderList, c_.fileList, c_.saveAsOk, c_.saveAsCancel, c_.saveAsNameBox});
}

void FilePanel::showOpen() {
    player_.StopPlayback();
    show({c_.driveList, c_.folderList, c_.fileList, c_.openOk, c_.openCancel, c_.openNameBox});
}

void FilePanel::acceptSaveAs() {
    c_.nameBox->setText(c_.saveAsNameBox->text());
    close(
        {c_.driveList, c_.folderList, c_.fileList, c_.saveAsOk, c_.saveAsCancel, c_.saveAsNameBox});
}

void FilePanel::cancelSaveAs() {
    c_.saveAsNameBox->setText(c_.nameBox->text());
    close(
        {c_.driveList, c_.folderList, c_.fileList, c_.saveAsOk, c_.saveAsCancel, c_.saveAsNameBox});
}

void FilePanel::acceptOpen() {
    // Each step runs whatever happened to the one before it.
    guarded("copying the chosen name", [&] { c_.nameBox->setText(c_.openNameBox->text()); });
    guarded("closing the file panel", [&] { closeOpen(); });
    guarded("playing the chosen file",
            [&] { player_.PlayFile((folderPath_ + c_.nameBox->text()).toStdString()); });
}

void FilePanel::cancelOpen() {
    c_.saveAsNameBox->setText(c_.nameBox->text());
    closeOpen();
}

void FilePanel::closeOpen() {
    close({c_.driveList, c_.folderList, c_.fileList, c_.openOk, c_.openCancel, c_.openNameBox});
}

void FilePanel::togglePattern() {
    c_.fileList->setPattern(c_.patternBox->value() == 0 ? QStringLiteral("*.mid")
                                                        : QStringLiteral("*.*"));
}

void FilePanel::driveChosen() {
    // An unreadable drive leaves the panel where it was, the drive list too.
    if (!c_.folderList->setPath(c_.driveList->drive()))
        c_.driveList->showDriveOf(c_.folderList->path());
}

void FilePanel::folderChosen() {
    c_.fileList->setPath(c_.folderList->path());
    setFolderPathFromFileList();
}

void FilePanel::fileChosen() {
    const QString name = c_.fileList->fileName();
    if (c_.fileList->path() != c_.folderList->path()) c_.fileList->setPath(c_.folderList->path());
    c_.saveAsNameBox->setText(name);
    c_.openNameBox->setText(name);
}

} // namespace corvala::media
