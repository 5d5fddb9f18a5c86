#pragma once
// Choosing menu items as a person does: a click on the menu bar, then on
// each item down the path. Dialogs an item opens are answered by a callback
// that runs once the dialog is the active modal window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>
#include <initializer_list>
#include <memory>

namespace corvala::testing {

// Clicks the menu named first on the menu bar, then each item (a submenu's or
// an action's object name) in turn. The window must be shown and active.
inline void clickMenu(QMainWindow* window, std::initializer_list<const char*> path) {
    auto it = path.begin();
    QMenu* menu = window->findChild<QMenu*>(QString::fromLatin1(*it));
    ASSERT_NE(menu, nullptr) << *it;
    QMenuBar* bar = window->menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); })) << "the menu did not open";
    for (++it; it != path.end(); ++it) {
        QAction* item = nullptr;
        for (QAction* a : menu->actions())
            if (a->objectName() == QString::fromLatin1(*it)) item = a;
        ASSERT_NE(item, nullptr) << *it;
        QTest::qWait(50);
        const QPoint at = menu->actionGeometry(item).center();
        QTest::mouseMove(menu, at);
        if (QMenu* sub = item->menu()) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, at);
            ASSERT_TRUE(QTest::qWaitFor([&] { return sub->isVisible(); })) << *it;
            menu = sub;
        } else {
            QPointer<QMenu> open = menu;
            QTest::mouseClick(menu, Qt::LeftButton, {}, at);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !open || !open->isVisible(); })) << *it;
        }
    }
}

// Runs answer on the next modal dialog of kind D once it is shown.
template <class D> void whenDialogOpens(std::function<void(D*)> answer) {
    auto timer = std::make_shared<QTimer>();
    timer->setInterval(20);
    QObject::connect(timer.get(), &QTimer::timeout, [timer, answer] {
        auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        timer->stop();
        answer(dialog);
    });
    // The connection holds the timer, so it outlives this call.
    timer->start();
}

} // namespace corvala::testing
