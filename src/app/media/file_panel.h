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
    DriveList* Drive1 = nullptr;
    DirList* Dir1 = nullptr;
    FileList* File1 = nullptr;
    shell::CheckBox* Check2 = nullptr;
    shell::TextBox* Text3 = nullptr;    // the current file name
    shell::TextBox* Text4 = nullptr;    // Save As name box
    shell::Button* Command4 = nullptr;  // Save As OK
    shell::Button* Command5 = nullptr;  // Save As Cancel
    shell::TextBox* Text5 = nullptr;    // Open name box
    shell::Button* Command10 = nullptr; // Open OK
    shell::Button* Command11 = nullptr; // Open Cancel
};

class FilePanel {
  public:
    FilePanel(const FilePanelControls& c, SoundPlayer& player) : c_(c), player_(player) {}

    // Lowers and hides the lists and the Save As pieces; Check2 and the Open
    // pieces stay as they are.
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
    // Lowers and hides the lists, the Open pieces and Check2, and unticks it.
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
