/*
 * Keeps the tip window through a QPointer. That pointer becomes null when the window deletes
 * itself on close, so the next show or hide builds and starts up a new one. The Tips-On and
 * Tips-Off actions write the start-up option before showing or hiding. The start-up check only
 * reads it. Both find the option file through OptionPlaces.
 */
#include "app/shell/tips_controller.h"

#include <QFile>
#include <cstdlib>
#include <filesystem>

#include "engine/shell/startup_option.h"

namespace corvala::shell {

namespace {

// The program folder's option file, or the user's for an installed program
// or one whose folder cannot be written.
OptionFolders OptionPlaces(const QString& programFolder) {
    // encodeName gives the folder in the file system's 8-bit encoding.
    const std::filesystem::path program(QFile::encodeName(programFolder).toStdString());
    return {program, UserOptionFolder(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")),
            InstalledProgramFolder(program)};
}

} // namespace

TipWindowHost::TipWindowHost(TipPlaces places) : places_(std::move(places)) {}

TipWindowHost::~TipWindowHost() {
    // data() is null once the window has closed itself, and deleting null does nothing.
    delete window_.data();
}

TipsWindow* TipWindowHost::existingOrNew() {
    if (!window_) {
        window_ = new TipsWindow(places_);
        // startUp reads a tip and advances NextOffset, so even a window created by hide uses up
        // one tip.
        window_->startUp();
    }
    return window_;
}

void TipWindowHost::show() {
    TipsWindow* window = existingOrNew();
    window->show();
    window->activateWindow();
}

void TipWindowHost::hide() {
    existingOrNew()->hide();
}

void TipWindowHost::turnTipsOn() {
    WriteStartupOption(OptionPlaces(places_.programFolder), true);
    show();
}

void TipWindowHost::turnTipsOff() {
    WriteStartupOption(OptionPlaces(places_.programFolder), false);
    hide();
}

void TipWindowHost::showTips() {
    show();
}

void TipWindowHost::StartupTipCheck() {
    if (ReadStartupOption(OptionPlaces(places_.programFolder))) show();
}

} // namespace corvala::shell
