// The capo slider, its displays and its buttons in the real window.
#include "support/form_fixture.h"

#include "engine/presets/capo_display.h"
#include "support/midi_bytes.h"

using corvala::shell::Button;
using corvala::shell::Label;
using corvala::shell::TextBox;
using corvala::shell::VSlider;
using namespace corvala::testing;

// Zero and positive values get a leading blank where a negative value has its minus sign: 5 gives
// " 5", while -2 gives "-2" and -36 gives "-36".
TEST(CapoDisplay, PutsABlankBeforeZeroAndPositiveValues) {
    using corvala::presets::capoDisplay;
    EXPECT_EQ(capoDisplay(0), " 0");
    EXPECT_EQ(capoDisplay(5), " 5");
    EXPECT_EQ(capoDisplay(36), " 36");
    EXPECT_EQ(capoDisplay(-2), "-2");
    EXPECT_EQ(capoDisplay(-36), "-36");
}

namespace {
// The helpers find the transpose slider, its label and the Text2 box by object name, and click
// presses the button with the given name.
class Capo : public FormFixture {
  protected:
    VSlider* slider() const { return control<VSlider>("VSliderTranspose"); }
    QString label() const { return control<Label>("LabelTranspose")->text(); }
    QString box() const { return control<TextBox>("Text2")->text(); }
    void click(const char* name) { control<Button>(name)->click(); }
};
} // namespace

// Before any change, both displays hold "0" with no blank, unlike capoDisplay(0). The Zero button
// test below shows " 0" once the displays have been written.
TEST_F(Capo, StartsAtZeroWithPlainDisplays) {
    EXPECT_EQ(slider()->value(), 0);
    EXPECT_EQ(label(), "0");
    EXPECT_EQ(box(), "0");
}

TEST_F(Capo, BothDisplaysFollowTheSlider) {
    slider()->setValue(1);
    EXPECT_EQ(label(), " 1");
    EXPECT_EQ(box(), " 1");
    // The value -99 is clamped to the slider's lower end, -36, and both displays show the clamped
    // value, not the requested one.
    slider()->setValue(-99);
    EXPECT_EQ(slider()->value(), -36);
    EXPECT_EQ(label(), "-36");
    EXPECT_EQ(box(), "-36");
    // The upper end of the range is 36.
    slider()->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(slider()->value(), 36);
}

TEST_F(Capo, ZeroButtonResetsAndThePumpAddsNothing) {
    slider()->setValue(-5);
    // Command2 returns the capo to 0 from -5, and the displays are rewritten in the blank-prefixed
    // form.
    click("Command2");
    EXPECT_EQ(slider()->value(), 0);
    EXPECT_EQ(label(), " 0");
    EXPECT_EQ(box(), " 0");
    // With the capo at zero, note 60 passes through unshifted.
    play({noteOn(0, 60, 100)});
    EXPECT_EQ(notes().back(), noteOn(0, 60, 100));
}

TEST_F(Capo, PlusAndMinusStepOneSemitoneWithinTheRange) {
    // Command3(0) steps up by one and Command3(1) steps down by one. At 36 or -36, a further step
    // in the same direction leaves the value where it is.
    click("Command3(0)");
    click("Command3(0)");
    EXPECT_EQ(slider()->value(), 2);
    EXPECT_EQ(label(), " 2");
    click("Command3(1)");
    EXPECT_EQ(box(), " 1");
    slider()->setValue(36);
    click("Command3(0)");
    EXPECT_EQ(slider()->value(), 36);
    slider()->setValue(-36);
    click("Command3(1)");
    EXPECT_EQ(slider()->value(), -36);
    // They step the capo and leave the file panel closed.
    EXPECT_FALSE(control<QWidget>("File1")->isVisibleTo(form.get()));
    // The capo was left at -36, so note 60 comes out as 60 - 36 = 24.
    play({noteOn(0, 60, 100)});
    EXPECT_EQ(notes().back(), noteOn(0, 24, 100));
}

TEST_F(Capo, TypingIntoTheBoxChangesNothing) {
    // Writing into Text2 neither moves the slider nor shifts the notes played.
    control<TextBox>("Text2")->setText("12");
    EXPECT_EQ(slider()->value(), 0);
    play({noteOn(0, 60, 100)});
    EXPECT_EQ(notes().back(), noteOn(0, 60, 100));
}
