#pragma once
// Shows and hides the tip window for the main window's Help menu and for the
// start-up tip check. The window is absent, visible or hidden; creating it
// reads a tip, showing or hiding an existing one reads none, and "Close"
// destroys it.
//
// Threads: GUI thread only.
#include <QPointer>

#include "app/shell/tips_window.h"

namespace corvala::shell {

class TipWindowHost {
  public:
    explicit TipWindowHost(TipPlaces places);
    // Deletes a tip window that still exists (for example a hidden one).
    ~TipWindowHost();
    TipWindowHost(const TipWindowHost&) = delete;
    TipWindowHost& operator=(const TipWindowHost&) = delete;

    // Displays the window, creating it first when absent.
    void show();
    // Hides the window, creating it hidden first when absent.
    void hide();
    // The window while it exists, else nullptr.
    TipsWindow* window() const { return window_; }

    // Help menu "Tips-On": option file on, then show.
    void turnTipsOn();
    // Help menu "Tips-Off": option file off, then hide.
    void turnTipsOff();
    // Help menu "Tips": show.
    void showTips();
    // Last step of start-up: shows the window when the option file says so.
    void StartupTipCheck();

  private:
    TipsWindow* existingOrNew();

    TipPlaces places_;
    QPointer<TipsWindow> window_;
};

} // namespace corvala::shell
