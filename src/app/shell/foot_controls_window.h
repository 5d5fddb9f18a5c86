#pragma once
// File menu "Foot Controls…": one row per action with what it is bound to,
// Learn (the next controller or note that arrives is bound to it; clicked
// again, learning stops) and Clear; under them the choice between any
// channel and the channel the learnt message comes on. Closing the window
// stops learning. GUI thread only.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <array>

#include "app/live/foot_control.h"

namespace corvala::shell {

class FootControlsWindow : public QWidget {
    Q_OBJECT
  public:
    FootControlsWindow(live::FootControl& foot, QWidget* parent);

    // Shows the bindings and the learning as they are now.
    void refresh();

  protected:
    void closeEvent(QCloseEvent* e) override;

  private:
    struct Row {
        QLabel* binding = nullptr;
        QPushButton* learn = nullptr;
        QPushButton* clear = nullptr;
    };

    live::FootControl& foot_;
    std::array<Row, live::kFootActions> rows_;
    QCheckBox* ownChannel_ = nullptr;
};

} // namespace corvala::shell
