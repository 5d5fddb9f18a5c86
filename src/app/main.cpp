#include <QApplication>

#include "app/shell/form1.h"
#include "app/shell/termination_signals.h"
#include "engine/live/device_catalog.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    auto catalog = corvala::live::DeviceCatalog::standard();
    corvala::shell::Form1 form(*catalog);
    // Logout, shutdown or a closed terminal: as Exit, so a running take is written.
    corvala::shell::TerminationSignals termination([&form] { form.exitNow(); });
    form.startUp();
    return app.exec();
}
