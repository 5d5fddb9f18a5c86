#include "app/shell/tips_controller.h"

#include <QFile>
#include <filesystem>

#include "engine/shell/startup_option.h"

namespace corvala::shell {

namespace {

std::filesystem::path LocalPath(const QString& folder) {
    return std::filesystem::path(QFile::encodeName(folder).toStdString());
}

} // namespace

TipWindowHost::TipWindowHost(TipPlaces places) : places_(std::move(places)) {}

TipWindowHost::~TipWindowHost() {
    delete window_.data();
}

TipsWindow* TipWindowHost::existingOrNew() {
    if (!window_) {
        window_ = new TipsWindow(places_);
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
    WriteStartupOption(LocalPath(places_.programFolder), true);
    show();
}

void TipWindowHost::turnTipsOff() {
    WriteStartupOption(LocalPath(places_.programFolder), false);
    hide();
}

void TipWindowHost::showTips() {
    show();
}

void TipWindowHost::StartupTipCheck() {
    if (ReadStartupOption(LocalPath(places_.programFolder))) show();
}

} // namespace corvala::shell
