#pragma once
// Counts the timer events the application delivers, anywhere, while it
// lives: a window at rest has none.
#include <QCoreApplication>
#include <QEvent>
#include <QObject>

namespace corvala::testing {

class TimerCount : public QObject {
  public:
    TimerCount() { QCoreApplication::instance()->installEventFilter(this); }
    ~TimerCount() override { QCoreApplication::instance()->removeEventFilter(this); }
    int count = 0;

  protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Timer) ++count;
        return false;
    }
};

} // namespace corvala::testing
