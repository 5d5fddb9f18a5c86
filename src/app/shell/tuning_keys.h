#pragma once
// The playing keys of the main window: Page Up / Page Down choose the
// previous / next tuning, "+" and "-" step the capo and "0" resets it,
// wherever the window's keyboard focus is (a list, a slider, a button)
// except in a text box, where they are text. They are taken before the
// focused control sees them, so a device list or a volume slider never
// reads them as its own. GUI thread only.
#include <functional>

#include <QObject>
#include <QWidget>

namespace corvala::shell {

struct TuningKeyActions {
    std::function<void(int step)> stepTuning; // +1 next, -1 previous
    std::function<void()> capoUp;
    std::function<void()> capoDown;
    std::function<void()> capoReset;
};

class TuningKeys : public QObject {
  public:
    // Listens to the application's key presses for window's controls.
    TuningKeys(QWidget* window, TuningKeyActions actions);
    ~TuningKeys() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    // The action of a key pressed in the window, or none.
    std::function<void()> actionFor(int key, Qt::KeyboardModifiers modifiers) const;

    QWidget* window_;
    TuningKeyActions actions_;
};

} // namespace corvala::shell
