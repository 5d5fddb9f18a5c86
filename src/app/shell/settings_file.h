#pragma once
// Per-user settings (recent setups, the start-up choice, the tip position):
// QSettings INI files in the user's Corvala folder, opened only once the file
// there is seen to be a regular file of a bounded size, because QSettings
// reads the whole file in the window thread and would wait on a FIFO. What
// cannot be read or kept is said in the status line, once per cause.
//
// Threads: GUI thread only.
#include <QSettings>
#include <QString>
#include <memory>
#include <string>

namespace corvala::shell {

// $XDG_CONFIG_HOME/Corvala/<name>.conf, else ~/.config/Corvala/<name>.conf:
// where QSettings keeps ("Corvala", name) on this system.
QString UserSettingsPath(const QString& name);

// What the settings are opened for: a problem is said once per cause, but
// every time when it concerns a choice the player just made.
enum class Purpose { Read, KeepAChoice };

// The settings in the file at path, or nullptr when the file is there but is
// not a regular file or is too large (said, naming `what` is kept there).
std::unique_ptr<QSettings> OpenSettings(const QString& path, const std::string& what,
                                        Purpose purpose = Purpose::Read);

// Writes the changes to the file; false, with a line naming `what`, when they
// could not be stored (a read-only folder or file).
bool StoreSettings(QSettings& settings, const std::string& what, Purpose purpose = Purpose::Read);

} // namespace corvala::shell
