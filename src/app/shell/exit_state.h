#pragma once
// "Start as I left it": while the option is on, the window's setup is written
// at every close to the per-user config folder and applied at the next start
// (unless a setup is named on the command line). The window's position is
// kept at every close whatever the option, and taken again at start when it
// lies on a screen. The option is kept per user, off by default.
// GUI thread only.
#include <QString>
#include <QWidget>

#include "app/shell/setup_control.h"

namespace corvala::shell {

class ExitState {
  public:
    explicit ExitState(SetupControl& setups) : setups_(setups) {}

    bool on() const;
    // False, said in the status line, when the choice cannot be kept.
    bool setOn(bool on);

    // The window is closing: keeps its position, and its setup while on.
    void keep(const QWidget& window);
    // At start: moves the window to where it was closed.
    void restorePosition(QWidget& window) const;
    // At start, while on: applies the setup kept at the last close. False
    // when there is none (the option was off then, or never closed).
    bool restoreSetup();

    // The file the setup is kept in.
    static QString setupPath();

  private:
    SetupControl& setups_;
};

} // namespace corvala::shell
