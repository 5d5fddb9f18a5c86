#include "app/shell/window_focus.h"

#include "widgets/window_palette.h"

namespace corvala::shell {

void setTabChain(const std::vector<QWidget*>& chain) {
    for (QWidget* w : chain)
        if (w->focusPolicy() == Qt::NoFocus) {
            // A label the player can open by keyboard shows the focus frame
            // the other controls show.
            w->setFocusPolicy(Qt::StrongFocus);
            // The rule paints the label, so it names the label's own colours.
            const QPalette& pal = w->palette();
            w->setStyleSheet(
                QStringLiteral(
                    "%1:focus { border: 2px solid %2; background-color: %3; color: %4; }")
                    .arg(QLatin1String(w->metaObject()->superClass()->className()),
                         kFocusFrame.name(), pal.color(QPalette::Window).name(),
                         pal.color(QPalette::WindowText).name()));
        }
    for (size_t i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

void focusWindowAfterChoice(QWidget* window, std::initializer_list<QComboBox*> lists) {
    window->setFocusPolicy(Qt::ClickFocus);
    for (QComboBox* list : lists)
        QObject::connect(list, &QComboBox::activated, window,
                         [window] { window->setFocus(Qt::OtherFocusReason); });
}

} // namespace corvala::shell
