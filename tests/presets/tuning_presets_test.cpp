// Choosing tuning presets in the real window.
#include "support/form_fixture.h"

#include <QTest>

#include "engine/presets/tuning_presets.h"

using corvala::shell::CheckBox;
using corvala::shell::DropDownList;
using corvala::shell::TextBox;
using namespace corvala::testing;

namespace {

// The fixture's helpers tick strips, write and read all sixteen offset boxes, and choose a row of
// the tuning list.
class Presets : public FormFixture {
  protected:
    void activate(std::initializer_list<int> strips) {
        // All sixteen strips are unticked first, so only the listed strips end up ticked.
        for (int i = 0; i < 16; ++i)
            enableBox(i)->setValue(0);
        for (int i : strips)
            enableBox(i)->setValue(1);
    }
    QStringList offsets() const {
        QStringList all;
        for (int i = 0; i < 16; ++i)
            all << offsetBox(i)->text();
        return all;
    }
    // Each box gets "m" plus its index, so any box that a choice leaves untouched still reads, for
    // example, "m7".
    void mark() {
        for (int i = 0; i < 16; ++i)
            offsetBox(i)->setText(QStringLiteral("m%1").arg(i));
    }
    void choose(int row) { control<DropDownList>("Combo3")->setListIndex(row); }
};

// Builds the sixteen texts expected after a choice: every mark, with the given strips replaced by
// offsets.
QStringList marks(std::initializer_list<std::pair<int, const char*>> written) {
    QStringList all;
    for (int i = 0; i < 16; ++i)
        all << QStringLiteral("m%1").arg(i);
    for (auto [i, text] : written)
        all[i] = QString::fromLatin1(text);
    return all;
}

} // namespace

TEST(PresetTable, HoldsTheTwentyFourTuningsInOrder) {
    const auto table = corvala::presets::tuningPresets();
    ASSERT_EQ(table.size(), 24u);
    EXPECT_EQ(table[0].text, "Usual [Em7+11]: e b g D A E");
    EXPECT_EQ(table[2].text, "Open D: D A F# A D");
    EXPECT_EQ(table[23].text, "Open C6: e a g g g C");
    // Open C6 is the last row, with offsets 0 -2 0 5 -2 -4 for strings 1 to 6.
    EXPECT_EQ(table[23].offsets,
              (std::array<std::string_view, 6>{"0", "-2", "0", "5", "-2", "-4"}));
    // presetCaption swaps the tuning text after "Corvala: " rather than appending, so Open G is
    // replaced by the Usual tuning.
    EXPECT_EQ(corvala::presets::presetCaption("Corvala: Open G: D B G D G D", table[0].text),
              "Corvala: Usual [Em7+11]: e b g D A E");
}

TEST_F(Presets, ChoosingWritesTheActiveStringStripsAndTheCaption) {
    struct Case {
        const char* name;
        std::initializer_list<int> active;
        int row;
        QStringList expected;
        const char* caption; // nullptr: refused, the boxes' marks are no tuning
    };
    // A choice is taken only with at least six strips ticked; offset k goes to strip k only if
    // strip k (0 to 5) is ticked. So with strips 1 to 6 ticked, D-Down (0 0 0 0 0 -2) writes
    // strips 1 to 5, and strip 6 keeps its mark. With strips 10 to 15 ticked, nothing is written,
    // yet Open C is still named.
    const Case cases[] = {
        {"six strings active",
         {0, 1, 2, 3, 4, 5},
         3,
         marks({{0, "-2"}, {1, "0"}, {2, "0"}, {3, "0"}, {4, "-2"}, {5, "-2"}}),
         "Corvala: Open G: D B G D G D"},
        {"five active is refused", {0, 1, 2, 3, 4}, 3, marks({}), nullptr},
        {"strips 1 to 6 active",
         {1, 2, 3, 4, 5, 6},
         1,
         marks({{1, "0"}, {2, "0"}, {3, "0"}, {4, "0"}, {5, "-2"}}),
         "Corvala: D-Down: e b g D A D"},
        {"all sixteen active",
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
         23,
         marks({{0, "0"}, {1, "-2"}, {2, "0"}, {3, "5"}, {4, "-2"}, {5, "-4"}}),
         "Corvala: Open C6: e a g g g C"},
        {"six active elsewhere",
         {10, 11, 12, 13, 14, 15},
         5,
         marks({}),
         "Corvala: Open C: e c g C G C"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        activate(c.active);
        choose(0);
        mark();
        // The marks are written just before the choice, so the assertions show exactly which boxes
        // the choice overwrote.
        choose(c.row);
        EXPECT_EQ(offsets(), c.expected);
        EXPECT_EQ(form->windowTitle(),
                  c.caption ? QString::fromLatin1(c.caption) : "Corvala: Offsets set by hand");
        // A refused choice leaves the list on no row (-1) and the title on "Offsets set by hand",
        // because the marks form no tuning.
        EXPECT_EQ(control<DropDownList>("Combo3")->listIndex(), c.caption ? c.row : -1);
    }
}

TEST_F(Presets, RepeatedChoicesNeverGrowTheCaption) {
    // Three choices in a row leave only the last tuning in the title.
    choose(23);
    choose(7);
    choose(0);
    EXPECT_EQ(form->windowTitle(), "Corvala: Usual [Em7+11]: e b g D A E");
}

// The title and the list name the tuning the ticked string strips hold: one
// typed by hand is said so, and typing a listed tuning's offsets names it.
TEST_F(Presets, TheTitleAndTheListShowTheTuningInForce) {
    auto* list = control<DropDownList>("Combo3");
    // Focusing, selecting all and typing key by key replaces the box's text the way a player
    // would.
    auto type = [this](int strip, const char* text) {
        offsetBox(strip)->setFocus();
        offsetBox(strip)->selectAll();
        QTest::keyClicks(offsetBox(strip), QString::fromLatin1(text));
    };
    choose(3);
    ASSERT_EQ(form->windowTitle(), "Corvala: Open G: D B G D G D");
    // An offset of -3 on strip 0 matches no preset, so the title and list fall back to the
    // hand-set wording.
    type(0, "-3");
    EXPECT_EQ(form->windowTitle(), "Corvala: Offsets set by hand");
    EXPECT_EQ(list->listIndex(), -1);
    EXPECT_EQ(list->placeholderText(), "Offsets set by hand");
    // The preset texts stay as they are.
    EXPECT_EQ(list->itemText(3), "Open G: D B G D G D");
    // Typing -2 back makes the six offsets match Open G again, and row 3 is reselected.
    type(0, "-2");
    EXPECT_EQ(form->windowTitle(), "Corvala: Open G: D B G D G D");
    EXPECT_EQ(list->listIndex(), 3);

    const char* openC6[] = {"0", "-2", "0", "5", "-2", "-4"};
    // Typing all six Open C6 offsets by hand is enough to name it and select row 23.
    for (int k = 0; k < 6; ++k)
        type(k, openC6[k]);
    EXPECT_EQ(form->windowTitle(), "Corvala: Open C6: e a g g g C");
    EXPECT_EQ(list->listIndex(), 23);

    // An unticked string does not sound: its offset does not count.
    QTest::mouseClick(enableBox(5), Qt::LeftButton);
    type(5, "7");
    EXPECT_EQ(list->listIndex(), 23);
    QTest::mouseClick(enableBox(5), Qt::LeftButton);
    EXPECT_EQ(form->windowTitle(), "Corvala: Offsets set by hand");
}

TEST_F(Presets, AHandTypedOffsetIsOverwrittenOnlyOnAnActiveStrip) {
    // Strip 2 is ticked at start and strip 6 is not, so D-Down writes 0 over strip 2's 7 and
    // leaves strip 6's 7 in place.
    offsetBox(2)->setText("7");
    offsetBox(6)->setText("7");
    choose(1);
    EXPECT_EQ(offsetBox(2)->text(), "0");
    EXPECT_EQ(offsetBox(6)->text(), "7");
}
