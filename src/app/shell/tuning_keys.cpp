#include "app/shell/tuning_keys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include "core/guard.h"

namespace corvala::shell {

namespace {

// A text box the player can type into takes every key as text.
bool typing(const QWidget* w) {
    const auto* box = qobject_cast<const QLineEdit*>(w);
    return box && box->isEnabled() && !box->isReadOnly();
}

} // namespace

TuningKeys::TuningKeys(QWidget* window, TuningKeyActions actions)
    : QObject(window), window_(window), actions_(std::move(actions)) {
    qApp->installEventFilter(this);
}

TuningKeys::~TuningKeys() {
    qApp->removeEventFilter(this);
}

std::function<void()> TuningKeys::actionFor(int key, Qt::KeyboardModifiers modifiers) const {
    // Shift gives "+" on many layouts; the keypad's keys count the same.
    if (modifiers & ~(Qt::ShiftModifier | Qt::KeypadModifier)) return {};
    switch (key) {
    case Qt::Key_PageUp:
        return [this] { actions_.stepTuning(-1); };
    case Qt::Key_PageDown:
        return [this] { actions_.stepTuning(1); };
    case Qt::Key_Plus:
        return actions_.capoUp;
    case Qt::Key_Minus:
        return actions_.capoDown;
    case Qt::Key_0:
        return actions_.capoReset;
    default:
        return {};
    }
}

bool TuningKeys::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() != QEvent::KeyPress && e->type() != QEvent::ShortcutOverride) return false;
    auto* w = qobject_cast<QWidget*>(watched);
    // Only the window's own controls; an open list, a dialog or the monitor
    // is a window of its own.
    if (!w || w->window() != window_ || QApplication::activePopupWidget() || typing(w))
        return false;
    auto* key = static_cast<QKeyEvent*>(e);
    const std::function<void()> action = actionFor(key->key(), key->modifiers());
    if (!action) return false;
    // Claimed before any shortcut, then run once on the press itself.
    if (e->type() == QEvent::ShortcutOverride) {
        e->accept();
        return false;
    }
    e->accept();
    guarded("a tuning key", action);
    return true;
}

} // namespace corvala::shell
