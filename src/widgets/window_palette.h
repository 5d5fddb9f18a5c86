#pragma once
// The colours the main window draws with, whatever the desktop theme gives
// the application: dark text on light grounds. GUI thread only.
#include <QColor>
#include <QPalette>
#include <QWidget>

namespace corvala::shell {

// Text of every control that sets no colour of its own.
inline const QColor kWindowText{0, 0, 0};

// The frame around the control that has the keyboard focus: clear on the
// window's purple, on white boxes and on the coloured buttons alike.
inline const QColor kFocusFrame{0, 160, 255};

QPalette windowPalette();

// The frame of a check box's tick square: clear on every colour a box has.
inline const QColor kTickFrame{64, 64, 64};

// The controls around the panel (the menu bar) draw in the desktop theme's
// colours, light or dark, and follow it when it changes.
void followDesktopTheme(QWidget* w);

} // namespace corvala::shell
