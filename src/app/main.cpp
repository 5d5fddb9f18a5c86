#include <QApplication>

#include "app/shell/form1.h"
#include "engine/live/device_catalog.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    auto catalog = corvala::live::DeviceCatalog::standard();
    corvala::shell::Form1 form(*catalog);
    form.startUp();
    return app.exec();
}
