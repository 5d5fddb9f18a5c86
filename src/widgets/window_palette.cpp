#include "widgets/window_palette.h"

namespace corvala::shell {

QPalette windowPalette() {
    const QColor face(240, 240, 240), white(255, 255, 255);
    QPalette p(kWindowText, face, white, QColor(105, 105, 105), QColor(160, 160, 160), kWindowText,
               white, white, face);
    p.setColor(QPalette::Midlight, QColor(227, 227, 227));
    p.setColor(QPalette::Shadow, kWindowText);
    p.setColor(QPalette::AlternateBase, QColor(245, 245, 245));
    p.setColor(QPalette::Highlight, QColor(0, 90, 180));
    p.setColor(QPalette::HighlightedText, white);
    p.setColor(QPalette::ToolTipBase, QColor(255, 255, 225));
    p.setColor(QPalette::ToolTipText, kWindowText);
    p.setColor(QPalette::PlaceholderText, QColor(110, 110, 110));
    p.setColor(QPalette::Link, QColor(0, 0, 200));
    // Disabled text is greyed, yet still readable on the window's face.
    const QColor greyed(100, 100, 100);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, greyed);
    return p;
}

} // namespace corvala::shell
