#pragma once
// Setups: what the window is set to (devices, strips, capo, programs,
// volumes, the file panel's folder, the MIDI options, Play Along, the foot
// controls and the SoundFont) saved to a file
// the player names and opened again as the player's own choices would be
// made. Keeps a short list of recent setups and the "start with the last
// setup" option per user. GUI thread only.
#include <array>
#include <functional>

#include <QAction>
#include <QMenu>
#include <QSettings>

#include <memory>

#include "app/shell/settings_file.h"
#include <QString>
#include <QStringList>
#include <QWidget>

#include "app/live/channel_strips.h"
#include "app/live/foot_control.h"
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
    QAction* playAlong = nullptr; // checkable
    live::FootControl* foot = nullptr;
    // True while a file plays: a setup is not opened then, as it would take
    // the live devices under the player.
    std::function<bool()> playerOn;
    live::SoundFontChoice* soundFonts = nullptr;
};

class SetupControl {
  public:
    SetupControl(const SetupParts& parts, QWidget* window, QMenu* recentMenu);

    // The per-user store of the recent setups and the start-up choices,
    // opened only when it is a plain file of a sane size (null otherwise,
    // said in the status line).
    static std::unique_ptr<QSettings> openStore(Purpose purpose = Purpose::Read);

    Setup current() const;
    // Applies what the setup holds; a device it names that is not listed
    // keeps the current choice and is logged, and an output kept so keeps its
    // volumes.
    void apply(const Setup& setup);

    // Reads and applies a setup file, logging what was skipped; remembered as
    // the most recent setup. Throws corvala::Error, applying nothing, while a
    // file plays and for a file that is not a regular one or is larger than
    // 64 KiB.
    void openFile(const QString& path);
    // Writes the current setup; remembered as the most recent setup. Removes
    // what an interrupted save left in the setup's folder first.
    void saveFile(const QString& path);
    // The same, not remembered. Both throw corvala::Error when the file
    // cannot be read or written.
    void applyFile(const QString& path);
    void writeFile(const QString& path) const;
    // File menu: ask for a file, then open or save it.
    void openSetup();
    void saveSetup();
    // What asks the player for a setup file to open or save (a file dialog;
    // tests answer it themselves). An empty path is a cancel.
    enum class Asking { Open, Save };
    void setFileAsker(std::function<QString(Asking)> asker) { askFile_ = std::move(asker); }

    bool startWithLast() const;
    // False, with a line in the status line, when the choice cannot be kept.
    bool setStartWithLast(bool on);
    // After start-up: removes what interrupted saves left beside the recent
    // setups, then opens the command line's setup, else the last one when the
    // player asked to start with it.
    void openAtStart(const QString& fromCommandLine);

  private:
    // The recent setups' paths, the latest first.
    QStringList recent() const;
    void remember(const QString& path);
    void fillRecentMenu();
    // Chooses the device of that name as the player would; false (and a log
    // line) when the list has none.
    bool chooseDevice(DropDownList* list, const std::string& name, const char* what);
    QString askWithDialog(Asking asking) const;

    SetupParts p_;
    QWidget* window_;
    QMenu* recentMenu_;
    std::function<QString(Asking)> askFile_;
};

} // namespace corvala::shell
