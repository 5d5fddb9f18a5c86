#pragma once
// The file panel laid over the main window: Save As mode names the file to
// record into, Open mode chooses a file to play. Also keeps FolderPath.
// GUI thread only.
#include <QString>
#include <QWidget>

#include "engine/media/sound_player.h"
#include "widgets/controls.h"
#include "widgets/file_lists.h"

namespace corvala::media {

struct FilePanelControls {
    DriveList* driveList = nullptr;
    DirList* folderList = nullptr;
    FileList* fileList = nullptr;
    shell::CheckBox* patternBox = nullptr; // ticked: every file, else *.mid
    shell::TextBox* nameBox = nullptr;     // the current file name
    shell::TextBox* saveAsNameBox = nullptr;
    shell::Button* saveAsOk = nullptr;
    shell::Button* saveAsCancel = nullptr;
    shell::TextBox* openNameBox = nullptr;
    shell::Button* openOk = nullptr;
    shell::Button* openCancel = nullptr;
};

class FilePanel {
  public:
    FilePanel(const FilePanelControls& c, SoundPlayer& player) : c_(c), player_(player) {}

    // Lowers and hides the lists and the Save As pieces; the pattern box and
    // the Open pieces stay as they are.
    void hideFilePanel();
    // FolderPath from the file list's folder.
    void setFolderPathFromFileList();
    const QString& FolderPath() const { return folderPath_; }

    // Lists the folder and its files again, as they are now.
    void refreshLists();

    void showSaveAs();
    void showOpen();
    void acceptSaveAs();
    void cancelSaveAs();
    void acceptOpen();
    void cancelOpen();
    // Lowers and hides the lists, the Open pieces and the pattern box, and
    // unticks it.
    void closeOpen();
    void togglePattern();
    void driveChosen();
    void folderChosen();
    void fileChosen();

  private:
    void show(std::initializer_list<QWidget*> six);
    void close(std::initializer_list<QWidget*> six);

    FilePanelControls c_;
    SoundPlayer& player_;
    QString folderPath_;
};

} // namespace corvala::media
