/*
 * Shows and edits the pedal bindings held by FootControl. The constructor builds one grid row per
 * action (name, binding text, Learn, Clear), adds a channel check box under them, and connects
 * each button straight to FootControl. The window keeps no state beyond its widgets. refresh
 * redraws every row and the check box from FootControl, and Form1 calls it whenever FootControl
 * reports a change, so a button's effect appears through that callback and not through the click
 * itself.
 */
#include "app/shell/foot_controls_window.h"

#include <QCloseEvent>
#include <QGridLayout>

#include "core/guard.h"
#include "widgets/window_palette.h"

namespace corvala::shell {

namespace {
// An unbound action shows a dash instead of footBindingText's text.
QString bindingText(const live::FootBinding& b) {
    return b.bound() ? QString::fromStdString(live::footBindingText(b)) : QStringLiteral("—");
}
} // namespace

FootControlsWindow::FootControlsWindow(live::FootControl& foot, QWidget* parent)
    : QWidget(parent, Qt::Window), foot_(foot) {
    setObjectName(QStringLiteral("FootControls"));
    setWindowTitle(QStringLiteral("Foot Controls"));
    setPalette(windowPalette());
    setAutoFillBackground(true);

    auto* grid = new QGridLayout(this);
    // An action's enum value is both its row in rows_ and its index into bindings(), so the
    // actions are taken to run 0 to kFootActions-1.
    for (int i = 0; i < live::kFootActions; ++i) {
        const auto action = static_cast<live::FootAction>(i);
        const QString key = QString::fromLatin1(live::footActionKey(action));
        Row& row = rows_[static_cast<size_t>(i)];
        grid->addWidget(new QLabel(QString::fromLatin1(live::footActionLabel(action)), this), i, 0);
        row.binding = new QLabel(this);
        // The action's key in each object name tells the three widgets of one row apart from those
        // of the others.
        row.binding->setObjectName(QStringLiteral("footBinding-") + key);
        row.binding->setMinimumWidth(160);
        row.learn = new QPushButton(QStringLiteral("Learn"), this);
        row.learn->setObjectName(QStringLiteral("footLearn-") + key);
        row.clear = new QPushButton(QStringLiteral("Clear"), this);
        row.clear->setObjectName(QStringLiteral("footClear-") + key);
        grid->addWidget(row.binding, i, 1);
        grid->addWidget(row.learn, i, 2);
        grid->addWidget(row.clear, i, 3);
        connect(row.learn, &QPushButton::clicked, this, [this, action] {
            guarded("learning a foot control", [&] {
                // One button both starts and stops. Pressed while its own action is learning, it
                // stops learning; otherwise it asks FootControl to learn this action.
                if (foot_.learning() == action)
                    foot_.stopLearning();
                else
                    foot_.learn(action);
            });
        });
        connect(row.clear, &QPushButton::clicked, this, [this, action] {
            guarded("clearing a foot control", [&] { foot_.clear(action); });
        });
    }
    ownChannel_ = new QCheckBox(QStringLiteral("Learn on the &channel it comes on only"), this);
    ownChannel_->setObjectName(QStringLiteral("footOwnChannel"));
    // The check box goes in the row after the last action and spans all four columns.
    grid->addWidget(ownChannel_, live::kFootActions, 0, 1, 4);
    connect(ownChannel_, &QCheckBox::toggled, this,
            [this](bool on) { foot_.setOwnChannelOnly(on); });
    // The toggled connection above may fire while refresh sets the check, but it only writes back
    // the value refresh has just read from FootControl.
    refresh();
}

void FootControlsWindow::refresh() {
    for (int i = 0; i < live::kFootActions; ++i) {
        const Row& row = rows_[static_cast<size_t>(i)];
        const auto action = static_cast<live::FootAction>(i);
        // While this action learns, its row shows the prompt and Stop in place of the binding and
        // Learn.
        const bool learning = foot_.learning() == action;
        row.binding->setText(learning ? QStringLiteral("press a pedal…")
                                      : bindingText(foot_.bindings()[static_cast<size_t>(i)]));
        row.learn->setText(learning ? QStringLiteral("Stop") : QStringLiteral("Learn"));
        // Clear is enabled only for a bound action.
        row.clear->setEnabled(foot_.bindings()[static_cast<size_t>(i)].bound());
    }
    ownChannel_->setChecked(foot_.ownChannelOnly());
}

void FootControlsWindow::closeEvent(QCloseEvent* e) {
    // This stops learning so that no pedal gets bound while the window is closed and shows
    // nothing.
    if (foot_.learning()) foot_.stopLearning();
    QWidget::closeEvent(e);
}

} // namespace corvala::shell
