#include <QApplication>
#include <QTimer>

#include "app/shell/form1.h"
#include "app/shell/termination_signals.h"
#include "core/rate_limited_log.h"
#include "engine/live/device_catalog.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    auto catalog = corvala::live::DeviceCatalog::standard();
    corvala::shell::Form1 form(*catalog);
    // Logout, shutdown or a closed terminal: as Exit, so a running take is written.
    corvala::shell::TerminationSignals termination([&form] { form.exitNow(); });
    // A flood of one problem that stops still shows its count within a second.
    QTimer logFlush;
    QObject::connect(&logFlush, &QTimer::timeout, [] { corvala::flushRateLimitedLog(); });
    logFlush.start(1000);
    form.startUp();
    return app.exec();
}
