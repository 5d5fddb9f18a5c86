#include "app/shell/settings_file.h"

#include <QFile>
#include <QStandardPaths>
#include <set>

#include "core/guard.h"
#include "core/quoted_text.h"
#include "engine/shell/bounded_read.h"

namespace corvala::shell {

namespace {

// A settings file holds a few short lines; this leaves room for many more.
constexpr std::uint64_t kMaxSettingsBytes = 256 * 1024;

// A choice the player just made hears every time that it is not kept; what
// is read or stored on the program's own account, once per cause.
void say(const std::string& line, Purpose purpose) {
    static std::set<std::string> logged;
    if (logged.insert(line).second || purpose == Purpose::KeepAChoice) logLine(line);
}

std::string shown(const QString& path) {
    return printableText(QFile::encodeName(path).toStdString(), 200);
}

} // namespace

QString UserSettingsPath(const QString& name) {
    // The folder QSettings itself takes (and a test's own, in test mode).
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Corvala/") + name + QStringLiteral(".conf");
}

std::unique_ptr<QSettings> OpenSettings(const QString& path, const std::string& what,
                                        Purpose purpose) {
    if (const auto problem =
            UnreadableFileProblem(QFile::encodeName(path).toStdString(), kMaxSettingsBytes)) {
        say("cannot use " + shown(path) + " (" + *problem + "): " + what + " not read or kept",
            purpose);
        return nullptr;
    }
    return std::make_unique<QSettings>(path, QSettings::IniFormat);
}

bool StoreSettings(QSettings& settings, const std::string& what, Purpose purpose) {
    settings.sync();
    if (settings.status() == QSettings::NoError) return true;
    say("cannot write " + shown(settings.fileName()) + ": " + what + " not kept", purpose);
    return false;
}

} // namespace corvala::shell
