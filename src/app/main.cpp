#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <string>
#include <vector>

#include "app/live/soundfont_choice.h"
#include "app/shell/command_line.h"
#include "app/shell/form1.h"
#include "app/shell/termination_signals.h"
#include "core/rate_limited_log.h"
#include "engine/live/device_catalog.h"

int main(int argc, char** argv) {
    using corvala::shell::CommandLine;
    const CommandLine line =
        corvala::shell::readCommandLine(std::vector<std::string>(argv, argv + argc));
    if (line.request == CommandLine::Request::Help) {
        std::fputs(corvala::shell::usageText().c_str(), stdout);
        return 0;
    }
    if (line.request == CommandLine::Request::Wrong) {
        std::fputs(corvala::shell::wrongUsageText(line).c_str(), stderr);
        return corvala::shell::kWrongUsageStatus;
    }
    if (line.request == CommandLine::Request::Version) {
        std::fputs(corvala::shell::versionText().c_str(), stdout);
        return 0;
    }
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    // The SoundFont the player chose last, else the default one.
    auto catalog = corvala::live::DeviceCatalog::standard(
        corvala::live::SoundFontChoice::keptChoice().toStdString());
    corvala::shell::Form1 form(*catalog);
    // Logout, shutdown or a closed terminal: as Exit, so a running take is written.
    corvala::shell::TerminationSignals termination([&form] { form.exitNow(); });
    // A flood of one problem that stops still shows its count within a second;
    // the timer runs only while repeats are counted.
    QTimer logFlush;
    logFlush.setSingleShot(true);
    logFlush.setInterval(1000);
    QObject::connect(&logFlush, &QTimer::timeout, [&logFlush] {
        if (corvala::flushRateLimitedLog()) logFlush.start();
    });
    corvala::onRateLimitedRepeat([&logFlush] {
        QMetaObject::invokeMethod(
            &logFlush,
            [&logFlush] {
                if (!logFlush.isActive()) logFlush.start();
            },
            Qt::QueuedConnection);
    });
    form.startUp(QString::fromStdString(line.setupFile));
    const int status = app.exec();
    corvala::onRateLimitedRepeat({});
    return status;
}
