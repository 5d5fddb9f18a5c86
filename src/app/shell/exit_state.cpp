#include "app/shell/exit_state.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>

#include "core/guard.h"

namespace corvala::shell {

namespace {

// The setups' store, so the recent setups and this sit side by side.
QSettings settings() {
    return QSettings(QStringLiteral("Corvala"), QStringLiteral("setups"));
}
QString onKey() {
    return QStringLiteral("startAsLeft");
}
QString positionKey() {
    return QStringLiteral("windowPosition");
}

} // namespace

bool ExitState::on() const {
    return settings().value(onKey(), false).toBool();
}

void ExitState::setOn(bool on) {
    settings().setValue(onKey(), on);
}

QString ExitState::setupPath() {
    return QFileInfo(settings().fileName()).absolutePath() + QStringLiteral("/at-exit.corvala");
}

void ExitState::keep(const QWidget& window) {
    settings().setValue(positionKey(), window.pos());
    if (!on()) return;
    guarded("keeping the setup at exit", [&] {
        QDir().mkpath(QFileInfo(setupPath()).absolutePath());
        setups_.writeFile(setupPath());
    });
}

void ExitState::restorePosition(QWidget& window) const {
    const QVariant kept = settings().value(positionKey());
    if (!kept.isValid()) return;
    const QPoint at = kept.toPoint();
    // A screen that has gone since would leave the window out of reach.
    if (QGuiApplication::screenAt(at)) window.move(at);
}

bool ExitState::restoreSetup() {
    if (!on() || !QFileInfo(setupPath()).isFile()) return false;
    return guarded("opening the setup kept at exit", [&] { setups_.applyFile(setupPath()); });
}

} // namespace corvala::shell
