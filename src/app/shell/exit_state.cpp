#include "app/shell/exit_state.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>

#include "app/shell/settings_file.h"
#include "core/guard.h"

namespace corvala::shell {

namespace {

// The setups' store, so the recent setups and this sit side by side.
std::unique_ptr<QSettings> settings(Purpose purpose = Purpose::Read) {
    // Reading is the default purpose; setOn asks for Purpose::KeepAChoice instead, the same
    // purpose it passes to StoreSettings.
    return SetupControl::openStore(purpose);
}
QString onKey() {
    return QStringLiteral("startAsLeft");
}
QString positionKey() {
    return QStringLiteral("windowPosition");
}

} // namespace

bool ExitState::on() const {
    const auto store = settings();
    // An unopened store and a missing key both read as off.
    return store && store->value(onKey(), false).toBool();
}

bool ExitState::setOn(bool on) {
    const auto store = settings(Purpose::KeepAChoice);
    if (!store) return false;
    store->setValue(onKey(), on);
    // setValue only changes the open handle; StoreSettings writes it out, and its result is what
    // setOn returns, so the menu can take its check back.
    return StoreSettings(*store, "the start-up choice", Purpose::KeepAChoice);
}

QString ExitState::setupPath() {
    // Only the folder of the per-user "setups" settings path is used; the file name
    // at-exit.corvala is fixed.
    return QFileInfo(UserSettingsPath(QStringLiteral("setups"))).absolutePath() +
           QStringLiteral("/at-exit.corvala");
}

void ExitState::keep(const QWidget& window) {
    const auto store = settings();
    if (!store) return;
    // The position is set before the option is looked at, so it is kept even while the option is
    // off.
    store->setValue(positionKey(), window.pos());
    if (!store->value(onKey(), false).toBool()) return;
    guarded("keeping the setup at exit", [&] {
        // The folder may not exist on a first run; mkpath makes it with its parents. A failed
        // write ends in guarded's log line, and the close goes on.
        QDir().mkpath(QFileInfo(setupPath()).absolutePath());
        setups_.writeFile(setupPath());
    });
}

void ExitState::restorePosition(QWidget& window) const {
    const auto store = settings();
    if (!store) return;
    const QVariant kept = store->value(positionKey());
    // No position was ever kept: the window stays where startUp centred it.
    if (!kept.isValid()) return;
    const QPoint at = kept.toPoint();
    // A screen that has gone since would leave the window out of reach.
    if (QGuiApplication::screenAt(at)) window.move(at);
}

bool ExitState::restoreSetup() {
    // Both the option and an existing file are needed. A false result lets startUp fall back to
    // openAtStart.
    if (!on() || !QFileInfo(setupPath()).isFile()) return false;
    return guarded("opening the setup kept at exit", [&] { setups_.applyFile(setupPath()); });
}

} // namespace corvala::shell
