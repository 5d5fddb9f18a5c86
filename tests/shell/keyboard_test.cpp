// The window from the keyboard: shortcuts, the capo's + and -, the tuning
// list's Page Up and Page Down, and a visible focus frame.
#include "support/form_fixture.h"

#include <QTest>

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
    for (const char* name : {"Command6", "Command1", "Text3", "Combo3", "Combo1"}) {
        auto* w = control<QWidget>(QString::fromLatin1(name));
        ASSERT_NE(w, nullptr) << name;
        focusOn(control<Button>("Command2"));
        EXPECT_EQ(focusPixels(w), 0) << name;
        focusOn(w);
        EXPECT_GT(focusPixels(w), w->width()) << name;
    }
}

} // namespace
