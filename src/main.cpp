/*
 * Starts the Qt application, runs Form1's load handler, then runs the event loop.
 */
#include <QApplication>

#include "shell/ui/form1.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    corvala::shell::Form1 form;
    form.Form_Load();
    return app.exec();
}
