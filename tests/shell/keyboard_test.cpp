// The window from the keyboard: shortcuts, the capo's + - 0, the tuning
// list's Page Up and Page Down wherever the focus is, lists that change only
// when opened, the Tab order, and a visible focus frame.
#include "support/form_fixture.h"

#include <QListWidget>
#include <QPointer>
#include <QTest>
#include <QWheelEvent>

#include "app/shell/tips_window.h"
#include "support/mouse.h"
#include "widgets/window_palette.h"

using namespace corvala::shell;
using namespace corvala::testing;

namespace {

class Keyboard : public FormFixture {
  protected:
    void SetUp() override {
        FormFixture::SetUp();
        showActive(form.get());
        // A button has the focus, as after a click on it.
        focusOn(control<Button>("Command2"));
    }
    void focusOn(QWidget* w) {
        w->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return w->hasFocus(); }));
    }
    void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key), mods);
    }
    int capo() const { return control<VSlider>("VSliderTranspose")->value(); }
    DropDownList* tunings() const { return control<DropDownList>("Combo3"); }
    DropDownList* outputs() const { return control<DropDownList>("Combo1"); }
    // The control with the focus; while a closed popup leaves no window
    // active (as here, off screen), the one the window gives it to.
    QString focused() const {
        QWidget* w = QApplication::focusWidget();
        if (!w) w = form->focusWidget();
        return w ? w->objectName() : QStringLiteral("(none)");
    }
};

// Three outputs, so a stray key in the output list would have somewhere to go.
class KeyboardWithDevices : public Keyboard {
  protected:
    std::vector<std::string> outputNames() const override {
        return {"Default out", "Synth out", "Corvala out"};
    }
};

TEST_F(Keyboard, PlusAndMinusStepTheCapoButNotWhileTyping) {
    press(Qt::Key_Plus);
    press(Qt::Key_Plus);
    EXPECT_EQ(capo(), 2);
    press(Qt::Key_Minus);
    EXPECT_EQ(capo(), 1);
    EXPECT_EQ(control<TextBox>("Text2")->text(), control<Label>("LabelTranspose")->caption());

    focusOn(offsetBox(2));
    offsetBox(2)->selectAll();
    press(Qt::Key_Minus);
    press(Qt::Key_3);
    EXPECT_EQ(offsetBox(2)->text(), "-3");
    EXPECT_EQ(capo(), 1);
}

TEST_F(Keyboard, PageDownAndPageUpChooseTheNextAndPreviousTuning) {
    const QString title = form->windowTitle();
    press(Qt::Key_PageDown);
    ASSERT_EQ(tunings()->listIndex(), 1);
    EXPECT_NE(form->windowTitle(), title);
    const QString second = offsetBox(5)->text();
    press(Qt::Key_PageDown);
    EXPECT_EQ(tunings()->listIndex(), 2);
    press(Qt::Key_PageUp);
    EXPECT_EQ(tunings()->listIndex(), 1);
    EXPECT_EQ(offsetBox(5)->text(), second);
    press(Qt::Key_PageUp);
    press(Qt::Key_PageUp); // nothing before the first
    EXPECT_EQ(tunings()->listIndex(), 0);
}

// Wherever the focus is (a device list just used with the mouse, the capo
// slider, a program label, the status line, the background),
// the playing keys do what they say and nothing else changes.
TEST_F(KeyboardWithDevices, PlayingKeysWorkWhereverTheFocusIsAndChangeNoDevice) {
    chooseWithMouse(outputs(), 1);
    ASSERT_EQ(focused(), "client") << "the window has the focus back after the choice";
    for (const char* name : {"Combo1", "Combo2", "VSliderTranspose", "Label4(3)", "StatusLine",
                             "Command6", "client"}) {
        SCOPED_TRACE(name);
        focusOn(form->findChild<QWidget*>(QString::fromLatin1(name)));
        const int tuning = tunings()->listIndex();
        press(Qt::Key_PageDown);
        EXPECT_EQ(tunings()->listIndex(), tuning + 1);
        press(Qt::Key_PageUp);
        EXPECT_EQ(tunings()->listIndex(), tuning);
        press(Qt::Key_Plus);
        press(Qt::Key_Plus);
        press(Qt::Key_Minus);
        EXPECT_EQ(capo(), 1);
        press(Qt::Key_0);
        EXPECT_EQ(capo(), 0);
        EXPECT_EQ(outputs()->currentText(), "Synth out");
        EXPECT_EQ(control<DropDownList>("Combo2")->currentText(), "Guitar");
        EXPECT_EQ(focused(), QString::fromLatin1(name));
    }
    play({{144, 60, 100}});
    EXPECT_EQ(notes("Synth out").size(), 1u);
    EXPECT_TRUE(notes("Corvala out").empty());
}

// A closed list ignores arrows, letters, Page keys and the wheel; opened on
// purpose (Space), it takes the keys and the choice gives the focus back.
TEST_F(KeyboardWithDevices, ADeviceListChangesOnlyWhenOpenedOnPurpose) {
    focusOn(outputs());
    for (int key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_End, Qt::Key_Home, Qt::Key_C, Qt::Key_D})
        press(key);
    QWheelEvent wheel(QPointF(5, 5), outputs()->mapToGlobal(QPointF(5, 5)), {}, {0, -120},
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(outputs(), &wheel);
    EXPECT_EQ(outputs()->currentText(), "Synth out");
    EXPECT_FALSE(outputs()->view()->isVisible());
    // A click on the window's background takes the focus from the list.
    QTest::mouseClick(control<QWidget>("Picture5"), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(focused().toStdString(), "client");

    focusOn(outputs());
    press(Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return outputs()->view()->isVisible(); }));
    QTest::keyClick(outputs()->view(), Qt::Key_Down);
    QTest::keyClick(outputs()->view(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !outputs()->view()->isVisible(); }));
    EXPECT_EQ(outputs()->currentText(), "Corvala out");
    play({{144, 60, 100}});
    EXPECT_EQ(notes("Corvala out").size(), 1u);
    EXPECT_TRUE(QTest::qWaitFor([&] { return focused() == "client"; })) << focused().toStdString();
}

// A channel's instrument from the keyboard: Tab to its label, Enter, Space
// opens the list, a choice; the focus goes back to the window, not to Play.
TEST_F(Keyboard, AChannelsInstrumentIsChosenByKeyboard) {
    focusOn(control<QWidget>("Label4(2)"));
    press(Qt::Key_Return);
    auto* list = control<DropDownList>("Combo4");
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(focused(), "Combo4");
    EXPECT_EQ(list->currentIndex(), 25) << "the list opens at the channel's instrument";
    press(Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->view()->isVisible(); }));
    QTest::keyClick(list->view(), Qt::Key_Down);
    QTest::keyClick(list->view(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->isVisible(); }));
    EXPECT_EQ(control<Label>("Label4(2)")->caption(), "26");
    EXPECT_TRUE(QTest::qWaitFor([&] { return focused() == "client"; })) << focused().toStdString();
}

// Tab follows the window: every strip in string order (its program label,
// offset box and tick), then the lists and buttons under them, the devices,
// the volumes, the capo and the status line.
TEST_F(Keyboard, TabVisitsTheStripsFirstThenTheRestOfTheWindow) {
    focusOn(control<QWidget>("Label4(0)"));
    QStringList expected;
    for (int i = 0; i < 16; ++i)
        expected << QStringLiteral("Label4(%1)").arg(i) << QStringLiteral("Text1(%1)").arg(i)
                 << QStringLiteral("Check1(%1)").arg(i);
    // The volumes are off here (no volume control), so Tab passes them by;
    // after the status line it goes round to the strips again.
    for (const char* name : {"Combo3", "ComboPatch", "Command6", "Command1", "Text3", "Combo2",
                             "Combo1", "VSliderTranspose", "Command2", "Text2", "Command3(0)",
                             "Command3(1)", "StatusLine", "Label4(0)"})
        expected << QString::fromLatin1(name);
    QStringList visited{focused()};
    while (visited.size() < expected.size()) {
        press(Qt::Key_Tab);
        visited << focused();
    }
    EXPECT_EQ(visited.join(' ').toStdString(), expected.join(' ').toStdString());
}

// The problem history by keyboard: Enter on the status line opens it, Escape
// closes it; while it is open, Ctrl+Q still ends the program.
TEST_F(Keyboard, TheProblemHistoryOpensAndClosesByKeyAndCtrlQStillWorks) {
    focusOn(&form->statusLine());
    press(Qt::Key_Return);
    QListWidget* history = form->statusLine().historyList();
    ASSERT_TRUE(QTest::qWaitFor([&] { return history->isVisible(); }));
    press(Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !history->isVisible(); }));
    EXPECT_EQ(focused(), "StatusLine");

    QTest::mouseClick(&form->statusLine(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return history->isVisible(); }));
    press(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form->isVisible(); }));
}

TEST_F(Keyboard, EscapeAndEnterCloseTheTipWindow) {
    for (int key : {Qt::Key_Escape, Qt::Key_Return}) {
        press(Qt::Key_F1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->tips().window() != nullptr; }));
        QPointer<TipsWindow> tips = form->tips().window();
        showActive(tips);
        QTest::keyClick(tips->focusWidget(), static_cast<Qt::Key>(key));
        EXPECT_TRUE(QTest::qWaitFor([&] { return tips.isNull() || !tips->isVisible(); })) << key;
        showActive(form.get());
    }
}

TEST_F(Keyboard, FileAndHelpShortcutsRunTheirActions) {
    press(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(control<TextBox>("Text4")->isVisible()) << "Save As panel";
    press(Qt::Key_Escape);
    focusOn(control<Button>("Command2"));
    press(Qt::Key_F1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->tips().window() != nullptr; }));
    EXPECT_TRUE(form->tips().window()->isVisible());
    form->tips().window()->close();
}

int focusPixels(QWidget* w) {
    const QImage image = w->grab().toImage();
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, y) == kFocusFrame;
    return n;
}

TEST_F(Keyboard, TheControlWithTheFocusHasAVisibleFrame) {
    for (const char* name :
         {"Command6", "Command1", "Text3", "Combo3", "Combo1", "Label4(0)", "StatusLine"}) {
        auto* w = form->findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(w, nullptr) << name;
        focusOn(control<Button>("Command2"));
        EXPECT_EQ(focusPixels(w), 0) << name;
        focusOn(w);
        EXPECT_GT(focusPixels(w), w->width()) << name;
    }
}

} // namespace
