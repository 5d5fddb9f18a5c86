// Hands-free tuning changes in the real window over in-memory devices: a
// program change on the channel chosen in the menu chooses that entry of the
// tuning list.
#include "support/form_fixture.h"

#include <algorithm>

#include "support/menu.h"
#include "support/midi_bytes.h"
#include "support/mouse.h"

using corvala::shell::DropDownList;
using namespace corvala::testing;

namespace {

class HandsFree : public FormFixture {
  protected:
    void SetUp() override {
        FormFixture::SetUp();
        showActive(form.get());
    }
    QString caption() const { return form->windowTitle(); }
    int shown() const { return control<DropDownList>("Combo3")->listIndex(); }
    bool sentProgram(int channel, int program) const {
        const auto all = sent();
        return std::find(all.begin(), all.end(), programChange(channel, program)) != all.end();
    }
};

} // namespace

TEST_F(HandsFree, OffByDefaultAProgramChangeChoosesNothing) {
    EXPECT_TRUE(form->findChild<QAction*>("mnuTuningChannel0")->isChecked());
    const QString before = caption();
    play({programChange(15, 3)});
    EXPECT_EQ(caption(), before);
    EXPECT_EQ(shown(), 0);
    EXPECT_EQ(offsetBox(0)->text(), "0");
}

TEST_F(HandsFree, AProgramChangeOnTheChosenChannelChoosesThatTuning) {
    clickMenu(form.get(), {"mnuFile", "mnuTuningChannel", "mnuTuningChannel16"});
    ASSERT_TRUE(form->findChild<QAction*>("mnuTuningChannel16")->isChecked());

    // A note held across the change ends at the pitch it was sent at.
    play({noteOn(0, 64, 100), noteOn(4, 45, 100)});
    play({programChange(15, 3)}); // Open G: -2 0 0 0 -2 -2
    EXPECT_EQ(shown(), 3);
    EXPECT_EQ(caption(), "Corvala: Open G: D B G D G D");
    EXPECT_EQ(offsetBox(0)->text(), "-2");
    play({noteOn(0, 64, 0), noteOn(4, 45, 0), noteOn(0, 64, 100)});
    EXPECT_EQ(notes(), (std::vector<Bytes>{noteOn(0, 64, 100), noteOn(4, 45, 100), noteOn(0, 64, 0),
                                           noteOn(4, 45, 0), noteOn(0, 62, 100)}));
    // The program change chose the tuning and went no further.
    EXPECT_FALSE(sentProgram(15, 3));

    // Another channel, and a program past the list's end, change nothing.
    play({programChange(14, 1), programChange(15, 100)});
    EXPECT_EQ(shown(), 3);
    EXPECT_EQ(caption(), "Corvala: Open G: D B G D G D");

    // With fewer than six strips ticked it is refused, as in the list, which
    // goes on naming the tuning the ticked strips still hold.
    enableBox(5)->setValue(0);
    play({programChange(15, 1)});
    EXPECT_EQ(shown(), 3);
    EXPECT_EQ(caption(), "Corvala: Open G: D B G D G D");
    EXPECT_EQ(offsetBox(0)->text(), "-2");
}
