#pragma once
// Setups: what the window is set to (devices, strips, capo, programs,
// volumes, the file panel's folder, the two MIDI options and the SoundFont) saved to a file
// the player names and opened again as the player's own choices would be
// made. Keeps a short list of recent setups and the "start with the last
// setup" option per user. GUI thread only.
#include <array>
#include <functional>

#include <QAction>
#include <QMenu>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "app/live/channel_strips.h"
#include "app/live/port_control.h"
#include "app/live/soundfont_choice.h"
#include "app/media/file_panel.h"
#include "app/presets/instrument_choice.h"
#include "engine/shell/setup_file.h"

namespace corvala::shell {

struct SetupParts {
    live::PortControls ports;
    live::StripControls strips;
    presets::InstrumentChoice* instruments = nullptr;
    media::FilePanel* panel = nullptr;
    media::DriveList* driveList = nullptr;
    media::DirList* folderList = nullptr;
    QAction* controllersThrough = nullptr; // checkable
    // "Off", then channels 1..16; checkable, one checked.
    std::array<QAction*, 17> tuningChangeChannel{};
    live::SoundFontChoice* soundFonts = nullptr;
};

class SetupControl {
  public:
    SetupControl(const SetupParts& parts, QWidget* window, QMenu* recentMenu);

    Setup current() const;
    // Applies what the setup holds; a device it names that is not listed
    // keeps the current choice and is logged.
    void apply(const Setup& setup);

    // Reads and applies a setup file, logging what was skipped; remembered as
    // the most recent setup.
    void openFile(const QString& path);
    // Writes the current setup; remembered as the most recent setup.
    void saveFile(const QString& path);
    // File menu: ask for a file, then open or save it.
    void openSetup();
    void saveSetup();
    // What asks the player for a setup file to open or save (a file dialog;
    // tests answer it themselves). An empty path is a cancel.
    enum class Asking { Open, Save };
    void setFileAsker(std::function<QString(Asking)> asker) { askFile_ = std::move(asker); }

    bool startWithLast() const;
    void setStartWithLast(bool on);
    // After start-up: the command line's setup, else the last one when the
    // player asked to start with it.
    void openAtStart(const QString& fromCommandLine);

  private:
    // The recent setups' paths, the latest first.
    QStringList recent() const;
    void remember(const QString& path);
    void fillRecentMenu();
    void chooseDevice(DropDownList* list, const std::string& name, const char* what);
    QString askWithDialog(Asking asking) const;

    SetupParts p_;
    QWidget* window_;
    QMenu* recentMenu_;
    std::function<QString(Asking)> askFile_;
};

} // namespace corvala::shell
