#pragma once
// Driving the window's controls as a person does, with real mouse clicks.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <QWidget>
#include <string>

namespace corvala::testing {

// Shows window and waits until it is the active window, so that clicks give
// focus and popups open.
inline void showActive(QWidget* window) {
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
}

// Opens list with a click and clicks its entry row in the popup.
inline void chooseWithMouse(QComboBox* list, int row) {
    QTest::mouseClick(list, Qt::LeftButton);
    QAbstractItemView* popup = list->view();
    ASSERT_TRUE(QTest::qWaitFor([&] { return popup->isVisible(); })) << "the list did not open";
    // The popup ignores a release that follows its opening click too closely.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    const QModelIndex entry = popup->model()->index(row, 0);
    popup->scrollTo(entry);
    const QPoint at = popup->visualRect(entry).center();
    ASSERT_TRUE(popup->viewport()->rect().contains(at));
    QTest::mouseClick(popup->viewport(), Qt::LeftButton, {}, at);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !popup->isVisible(); }));
}

// Waits until list names the entry (a JACK port is listed with the server's
// news), then chooses it with the mouse.
inline void chooseWithMouseOnceListed(QComboBox* list, const std::string& name, int waitMs) {
    const QString text = QString::fromStdString(name);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->findText(text) >= 0; }, waitMs)) << name;
    chooseWithMouse(list, list->findText(text));
}

} // namespace corvala::testing
