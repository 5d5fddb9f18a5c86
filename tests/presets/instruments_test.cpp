// Instrument choice in the real window: program changes on the wire, labels.
#include "support/form_fixture.h"
#include "support/mouse.h"

#include "core/midi.h"
#include "engine/presets/gm_instruments.h"
#include "support/midi_bytes.h"

using corvala::shell::DropDownList;
using corvala::shell::Label;
using namespace corvala::testing;
namespace midi = corvala::midi;

namespace {

bool isProgramChange(const Bytes& m) {
    return !m.empty() && midi::kindOf(m[0]) == midi::kProgramChange;
}

class Instruments : public FormFixture {
  protected:
    std::vector<Bytes> programChanges() const {
        std::vector<Bytes> out;
        for (auto& m : sent())
            if (isProgramChange(m)) out.push_back(m);
        return out;
    }
    QStringList labels() const {
        QStringList all;
        for (int i = 0; i < midi::kChannels; ++i)
            all << control<Label>(QStringLiteral("Label4(%1)").arg(i))->text();
        return all;
    }
    DropDownList* list(const char* name) const { return control<DropDownList>(name); }
};

} // namespace

TEST(GmNames, FollowTheGeneralMidiOrder) {
    const auto names = corvala::presets::gmInstrumentNames();
    ASSERT_EQ(names.size(), 128u);
    EXPECT_EQ(names[0], "Acoustic Grand Piano");
    EXPECT_EQ(names[25], "Acoustic Guitar (steel)");
    EXPECT_EQ(names[27], "Electric Guitar (clean)");
    EXPECT_EQ(names[40], "Violin");
    EXPECT_EQ(names[99], "FX 4 (atmo - sphere)");
    EXPECT_EQ(names[127], "Gunshot");
}

TEST_F(Instruments, OneInstrumentForAllSixteenChannels) {
    const size_t before = programChanges().size();
    list("ComboPatch")->setListIndex(27);
    const auto all = programChanges();
    std::vector<Bytes> expected;
    for (int ch = 0; ch < midi::kChannels; ++ch)
        expected.push_back(programChange(ch, 27));
    EXPECT_EQ(std::vector<Bytes>(all.begin() + static_cast<long>(before), all.end()), expected);
    EXPECT_EQ(labels(), QStringList(16, "27"));
}

TEST_F(Instruments, OneInstrumentForOneChannel) {
    const size_t before = programChanges().size();
    form->show();
    emit control<Label>("Label4(3)")->mouseDown();
    EXPECT_TRUE(list("Combo4")->isVisible());
    EXPECT_EQ(form->instruments().EditChannel(), 3);
    list("Combo4")->setListIndex(40);
    const auto all = programChanges();
    EXPECT_EQ(std::vector<Bytes>(all.begin() + static_cast<long>(before), all.end()),
              (std::vector<Bytes>{programChange(3, 40)}));
    QStringList expected(16, "25");
    expected[3] = "40";
    EXPECT_EQ(labels(), expected);
    EXPECT_FALSE(list("Combo4")->isVisible());
}

TEST_F(Instruments, LeavingTheOneChannelListSendsNothing) {
    const size_t before = programChanges().size();
    form->show();
    emit control<Label>("Label4(3)")->mouseDown();
    emit list("Combo4")->lostFocus();
    EXPECT_FALSE(list("Combo4")->isVisible());
    EXPECT_EQ(programChanges().size(), before);
    EXPECT_EQ(labels(), QStringList(16, "25"));
}

// A person clicks the channel's number, then the list to open it, then an
// entry of the list's popup: opening the popup must not count as leaving it.
TEST_F(Instruments, ChoosingOneChannelsInstrumentWithTheMouse) {
    ASSERT_NO_FATAL_FAILURE(showActive(form.get()));
    const size_t before = programChanges().size();
    QTest::mouseClick(control<Label>("Label4(2)"), Qt::LeftButton);
    DropDownList* combo4 = list("Combo4");
    ASSERT_TRUE(combo4->isVisible());
    ASSERT_NO_FATAL_FAILURE(chooseWithMouse(combo4, 27));
    EXPECT_FALSE(combo4->isVisible());
    const auto all = programChanges();
    EXPECT_EQ(std::vector<Bytes>(all.begin() + static_cast<long>(before), all.end()),
              (std::vector<Bytes>{{0xC2, 27}}));
    EXPECT_EQ(labels()[2], "27");
    // The list for all channels no longer names one instrument, and the
    // focus is back on the window, not on the next control.
    EXPECT_EQ(list("ComboPatch")->currentIndex(), -1);
    EXPECT_EQ(list("ComboPatch")->placeholderText(), "Mixed instruments");
    EXPECT_EQ(QApplication::focusWidget(), form->centralWidget());
    // The channel's list opens again at the channel's instrument.
    QTest::mouseClick(control<Label>("Label4(2)"), Qt::LeftButton);
    EXPECT_EQ(combo4->currentIndex(), 27);
    QTest::mouseClick(control<Label>("Label4(3)"), Qt::LeftButton);
    EXPECT_EQ(combo4->currentIndex(), 25);
    ASSERT_NO_FATAL_FAILURE(chooseWithMouse(combo4, 25));
    ASSERT_NO_FATAL_FAILURE(chooseWithMouse(list("ComboPatch"), 30));
    EXPECT_EQ(labels(), QStringList(16, "30"));
    EXPECT_EQ(list("ComboPatch")->currentText(), list("ComboPatch")->itemText(30));

    // Clicking elsewhere after opening the list closes it with no choice.
    QTest::mouseClick(control<Label>("Label4(5)"), Qt::LeftButton);
    ASSERT_TRUE(combo4->isVisible());
    QTest::mouseClick(control<corvala::shell::TextBox>("Text1(0)"), Qt::LeftButton);
    EXPECT_FALSE(combo4->isVisible());
    EXPECT_EQ(labels()[5], "30");
}

TEST_F(Instruments, ProgramZeroShowsZero) {
    list("ComboPatch")->setListIndex(0);
    EXPECT_EQ(labels(), QStringList(16, "0"));
}

// Start-up chooses instrument 25 before any output is open; the output opened
// afterwards is sent every channel's program, so it plays what the labels show.
TEST_F(Instruments, ANewlyOpenedOutputGetsEveryChannelsProgram) {
    // Start-up opens the output twice; each open gets the sixteen programs.
    std::vector<Bytes> expected;
    for (int open = 0; open < 2; ++open)
        for (int ch = 0; ch < midi::kChannels; ++ch)
            expected.push_back(programChange(ch, 25));
    EXPECT_EQ(programChanges(), expected);

    list("ComboPatch")->setListIndex(30);
    list("Combo1")->setListIndex(0);
    std::vector<Bytes> onDefault;
    for (auto& m : sent("Default out"))
        if (isProgramChange(m)) onDefault.push_back(m);
    ASSERT_GE(onDefault.size(), 16u);
    EXPECT_EQ(std::vector<Bytes>(onDefault.end() - 16, onDefault.end()), [] {
        std::vector<Bytes> v;
        for (int ch = 0; ch < midi::kChannels; ++ch)
            v.push_back(programChange(ch, 30));
        return v;
    }());
}
