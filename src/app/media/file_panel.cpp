#include "app/media/file_panel.h"

#include "core/guard.h"
#include "engine/media/folder_path.h"

namespace corvala::media {

void FilePanel::hideFilePanel() {
    const std::initializer_list<QWidget*> six = {c_.Drive1,   c_.Dir1,     c_.File1,
                                                 c_.Command4, c_.Command5, c_.Text4};
    for (QWidget* w : six)
        w->lower();
    for (QWidget* w : six)
        w->setVisible(false);
}

void FilePanel::setFolderPathFromFileList() {
    folderPath_ = QString::fromStdString(folderPath(c_.File1->path().toStdString()));
}

void FilePanel::refreshLists() {
    c_.Dir1->refresh();
    c_.File1->refresh();
}

// Raises the seven controls, then makes Check2 visible, then the other six;
// the lists show the folder as it is now, not as it was when entered.
void FilePanel::show(std::initializer_list<QWidget*> six) {
    refreshLists();
    for (QWidget* w : six)
        w->raise();
    c_.Check2->raise();
    c_.Check2->setVisible(true);
    for (QWidget* w : six)
        w->setVisible(true);
}

// Lowers and hides the six and then Check2, and unticks the pattern box.
void FilePanel::close(std::initializer_list<QWidget*> six) {
    for (QWidget* w : six) {
        w->lower();
        w->setVisible(false);
    }
    c_.Check2->lower();
    c_.Check2->setVisible(false);
    c_.Check2->setValue(0);
}

void FilePanel::showSaveAs() {
    show({c_.Drive1, c_.Dir1, c_.File1, c_.Command4, c_.Command5, c_.Text4});
}

void FilePanel::showOpen() {
    player_.StopPlayback();
    show({c_.Drive1, c_.Dir1, c_.File1, c_.Command10, c_.Command11, c_.Text5});
}

void FilePanel::acceptSaveAs() {
    c_.Text3->setText(c_.Text4->text());
    close({c_.Drive1, c_.Dir1, c_.File1, c_.Command4, c_.Command5, c_.Text4});
}

void FilePanel::cancelSaveAs() {
    c_.Text4->setText(c_.Text3->text());
    close({c_.Drive1, c_.Dir1, c_.File1, c_.Command4, c_.Command5, c_.Text4});
}

void FilePanel::acceptOpen() {
    // Each step runs whatever happened to the one before it.
    guarded("copying the chosen name", [&] { c_.Text3->setText(c_.Text5->text()); });
    guarded("closing the file panel", [&] { closeOpen(); });
    guarded("playing the chosen file",
            [&] { player_.PlayFile((folderPath_ + c_.Text3->text()).toStdString()); });
}

void FilePanel::cancelOpen() {
    c_.Text4->setText(c_.Text3->text());
    closeOpen();
}

void FilePanel::closeOpen() {
    close({c_.Drive1, c_.Dir1, c_.File1, c_.Command10, c_.Command11, c_.Text5});
}

void FilePanel::togglePattern() {
    c_.File1->setPattern(c_.Check2->value() == 0 ? QStringLiteral("*.mid") : QStringLiteral("*.*"));
}

void FilePanel::driveChosen() {
    // An unreadable drive leaves the panel where it was, the drive list too.
    if (!c_.Dir1->setPath(c_.Drive1->drive())) c_.Drive1->showDriveOf(c_.Dir1->path());
}

void FilePanel::folderChosen() {
    c_.File1->setPath(c_.Dir1->path());
    setFolderPathFromFileList();
}

void FilePanel::fileChosen() {
    const QString name = c_.File1->fileName();
    if (c_.File1->path() != c_.Dir1->path()) c_.File1->setPath(c_.Dir1->path());
    c_.Text4->setText(name);
    c_.Text5->setText(name);
}

} // namespace corvala::media
