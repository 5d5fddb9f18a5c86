#pragma once
// The colours the main window draws with, whatever the desktop theme gives
// the application: dark text on light grounds. GUI thread only.
#include <QColor>
#include <QPalette>

namespace corvala::shell {

// Text of every control that sets no colour of its own.
inline const QColor kWindowText{0, 0, 0};

QPalette windowPalette();

} // namespace corvala::shell
