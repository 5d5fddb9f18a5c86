/*
 * Builds the fixed light palette the main window draws with, and lets chosen widgets follow the
 * desktop's palette instead. followDesktopTheme copies every colour role of the application
 * palette onto the widget. It then attaches a filter object, parented to that widget, which copies
 * the palette again on each application palette change.
 */
#include "widgets/window_palette.h"

#include <QApplication>
#include <QEvent>

namespace corvala::shell {

QPalette windowPalette() {
    const QColor face(240, 240, 240), white(255, 255, 255);
    // Qt's nine-colour constructor takes window text, button, light, dark, mid, text, bright text,
    // base and window, in that order.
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

namespace {

// The application's palette with every colour set, so that nothing comes from
// the window's own palette.
QPalette desktopPalette() {
    const QPalette app = QApplication::palette();
    QPalette p;
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        for (int role = 0; role < QPalette::NColorRoles; ++role)
            if (role != QPalette::NoRole)
                p.setColor(group, static_cast<QPalette::ColorRole>(role),
                           app.color(group, static_cast<QPalette::ColorRole>(role)));
    return p;
}

class ThemeFollower : public QObject {
  public:
    // Being parented to the widget, the follower is destroyed along with it.
    explicit ThemeFollower(QWidget* w) : QObject(w) { w->installEventFilter(this); }

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::ApplicationPaletteChange)
            static_cast<QWidget*>(watched)->setPalette(desktopPalette());
        // Returning false lets the palette change go on to the widget as usual.
        return false;
    }
};

} // namespace

void followDesktopTheme(QWidget* w) {
    w->setPalette(desktopPalette());
    new ThemeFollower(w);
}

} // namespace corvala::shell
