// The input pump over in-memory devices and the real window's controls.
#include "support/form_fixture.h"

#include <QAction>
#include <QTest>

#include <functional>

using corvala::shell::CheckBox;
using corvala::shell::LevelIndicator;
using corvala::shell::TextBox;
using corvala::shell::VSlider;
using namespace corvala::testing;

namespace {

// Helpers that drive the strips through the form's own controls, the way a user would.
class Pump : public FormFixture {
  public:
    // Puts raw text into a strip's offset box, so cases can use forms such as "&H10" or "3 4".
    void setOffset(int strip, const char* text) {
        offsetBox(strip)->setText(QString::fromLatin1(text));
    }
    void setActive(int strip, bool on) { enableBox(strip)->setValue(on ? 1 : 0); }
    // When checked, controllers and pitch bend are passed on; the default cases show them
    // filtered.
    void passControllers() { form->findChild<QAction*>("mnuPassControllers")->setChecked(true); }
    void setCapo(int v) { control<VSlider>("VSliderTranspose")->setValue(v); }
    // Reads a strip's level meter, VIndicator1(n), which shows the velocity of that channel's last
    // note.
    int meter(int strip) {
        return control<LevelIndicator>(QStringLiteral("VIndicator1(%1)").arg(strip))->level();
    }
};

// Input messages, the notes expected after them, and one meter that must show a given level.
struct PumpCase {
    const char* name;
    std::function<void(Pump&)> setUp;
    std::vector<Bytes> in;
    std::vector<Bytes> out;
    int meterStrip, meterLevel;
};

} // namespace

TEST_F(Pump, RetunesAndForwardsAsTheTableSays) {
    const std::vector<PumpCase> cases = {
        {"worked example",
         [](Pump& p) {
             // Status 146 is a note-on on channel 3, strip 2: 64 - 2 + capo 3 = 65.
             p.setOffset(2, "-2");
             p.setCapo(3);
         },
         {{146, 64, 90}},
         {{146, 65, 90}},
         2,
         90},
        {"unchanged", [](Pump&) {}, {{144, 60, 100}}, {{144, 60, 100}}, 0, 100},
        {"offset and capo",
         [](Pump& p) {
             // 60 + 5 + capo 1 = 66.
             p.setOffset(0, "5");
             p.setCapo(1);
         },
         {{144, 60, 100}},
         {{144, 66, 100}},
         0,
         100},
        {"half to even up",
         [](Pump& p) { p.setOffset(0, "1.5"); },
         {{144, 60, 100}},
         {{144, 62, 100}},
         0,
         100},
        {"half to even down",
         [](Pump& p) { p.setOffset(0, "1.5"); },
         {{144, 61, 100}},
         {{144, 62, 100}},
         0,
         100},
        {"lone minus", [](Pump& p) { p.setOffset(0, "-"); }, {{144, 60, 1}}, {{144, 60, 1}}, 0, 1},
        {"blanks inside",
         [](Pump& p) { p.setOffset(1, "3 4"); },
         {{145, 40, 9}},
         {{145, 74, 9}},
         1,
         9},
        {"hex", [](Pump& p) { p.setOffset(1, "&H10"); }, {{145, 40, 9}}, {{145, 56, 9}}, 1, 9},
        {"text after number",
         [](Pump& p) { p.setOffset(1, "12abc"); },
         {{145, 40, 9}},
         {{145, 52, 9}},
         1,
         9},
        // A pitch no note can take: never sent, at its old pitch or any.
        {"out of 16-bit range is not sent",
         [](Pump& p) { p.setOffset(0, "40000"); },
         {{144, 60, 100}},
         {},
         0,
         100},
        // 132 is passed to the port, which keeps it off the wire.
        {"beyond the note range",
         [](Pump& p) { p.setOffset(0, "12"); },
         {{144, 120, 100}},
         {},
         0,
         100},
        {"velocity 0 of an unsent note",
         [](Pump& p) { p.setOffset(0, "2"); },
         {{144, 60, 0}},
         {{144, 62, 0}},
         0,
         0},
        {"note-off not sent", [](Pump&) {}, {{128, 60, 64}}, {}, 0, 64},
        {"inactive strip", [](Pump&) {}, {{150, 60, 100}}, {}, 6, 100},
        {"a controller moves no meter", [](Pump&) {}, {{180, 7, 127}}, {}, 4, 0},
        {"pitch bend is filtered on every channel", [](Pump&) {}, {{225, 0, 64}}, {}, 1, 0},
        {"several messages, the last note sets the meter",
         [](Pump&) {},
         {{144, 60, 100}, {145, 62, 90}, {180, 1, 33}},
         {{144, 60, 100}, {145, 62, 90}},
         1,
         90},
        {"bends and a volume pedal passed on leave the note's level",
         [](Pump& p) { p.passControllers(); },
         {{144, 60, 100}, {224, 0, 127}, {176, 7, 127}},
         {{144, 60, 100}, {224, 0, 127}, {176, 7, 127}},
         0,
         100},
    };
    // Each case tears down and rebuilds the whole fixture, so the offsets, capo and menu state of
    // one case can't carry into the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        c.setUp(*this);
        const size_t before = notes().size();
        play(c.in);
        const auto all = notes();
        // Only the notes sent after this case's input are compared.
        EXPECT_EQ(std::vector<Bytes>(all.begin() + static_cast<long>(before), all.end()), c.out);
        EXPECT_EQ(meter(c.meterStrip), c.meterLevel);
    }
}

// A chord sounds, every box is cleared by clicking it, the chord is released
// in one burst: every release goes out at once, and ticking a box again
// replays nothing.
TEST_F(Pump, WithEveryBoxClearedAReleasedChordEndsAndNothingReplays) {
    // An offset of 2 sends the first note as 62; the other strips keep 0.
    setOffset(0, "2");
    play({{144, 60, 100}, {145, 55, 100}, {146, 50, 100}});
    // Every ticked box is clicked, as a person would, and the check below proves none is left
    // ticked.
    for (int i = 0; i < 16; ++i)
        if (enableBox(i)->isChecked()) QTest::mouseClick(enableBox(i), Qt::LeftButton);
    for (int i = 0; i < 16; ++i)
        ASSERT_FALSE(enableBox(i)->isChecked()) << i;
    // The releases come after every box is cleared, yet they still end the sent notes at their
    // sent pitches. The new note on 147 finds no active strip and is not sent.
    play({{144, 60, 0}, {145, 55, 0}, {146, 50, 0}, {147, 40, 100}});
    const std::vector<Bytes> chord = {{144, 62, 100}, {145, 55, 100}, {146, 50, 100},
                                      {144, 62, 0},   {145, 55, 0},   {146, 50, 0}};
    EXPECT_EQ(notes(), chord);
    // Ticking box 3 again and letting events run must neither replay anything nor leave messages
    // queued on the input.
    QTest::mouseClick(enableBox(3), Qt::LeftButton);
    settle();
    EXPECT_EQ(notes(), chord);
    EXPECT_EQ(form->MIDIInput1.MessageCount(), 0);
}

TEST_F(Pump, AnEmptyEventSetsMeterZeroToZero) {
    // A note puts meter 0 at 100; an input event with no messages then sets it back to 0.
    play({{144, 60, 100}});
    ASSERT_EQ(control<LevelIndicator>("VIndicator1(0)")->level(), 100);
    form->pump().drainInput();
    settle();
    EXPECT_EQ(control<LevelIndicator>("VIndicator1(0)")->level(), 0);
}

// A release reaches the note that was sent, whatever the strip says by then.
TEST_F(Pump, ReleasesEndTheNotesThatWereSent) {
    // A change made between the note and its release, the release bytes, and the release expected
    // on the wire.
    struct Case {
        const char* name;
        std::function<void(Pump&)> between;
        Bytes release;
        Bytes expected;
    };
    const std::vector<Case> cases = {
        {"offset changed mid-note",
         [](Pump& p) { p.setOffset(0, "7"); },
         {144, 60, 0},
         {144, 62, 0}},
        {"capo changed mid-note", [](Pump& p) { p.setCapo(-5); }, {144, 60, 0}, {144, 62, 0}},
        {"box cleared mid-note",
         [](Pump& p) { p.setActive(0, false); },
         {144, 60, 0},
         {144, 62, 0}},
        {"every box cleared",
         [](Pump& p) {
             for (int i = 0; i < 16; ++i)
                 p.setActive(i, false);
         },
         {144, 60, 0},
         {144, 62, 0}},
        {"note-off release", [](Pump&) {}, {128, 60, 40}, {128, 62, 40}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // Note 60 goes out as 62. Whatever changes before the release, the release must reach 62,
        // and a note-off keeps its status 128 and velocity 40.
        setOffset(0, "2");
        play({{144, 60, 100}});
        c.between(*this);
        play({c.release});
        EXPECT_EQ(notes(), (std::vector<Bytes>{{144, 62, 100}, c.expected}));
    }
}

TEST_F(Pump, ANoteOffOfANoteNeverSentStaysUnsent) {
    // Note 60 is not sent while strip 0 is inactive. Its note-off after the box is ticked again
    // finds no sent note, so nothing goes out.
    setActive(0, false);
    play({{144, 60, 100}});
    setActive(0, true);
    play({{128, 60, 0}});
    EXPECT_TRUE(notes().empty());
}

TEST_F(Pump, ClosingTheInputEndsItsNotes) {
    setOffset(0, "2");
    play({{144, 60, 100}, {145, 50, 80}});
    // Action 2 closes the input. Each sounding note is ended with a velocity-0 note-on at its sent
    // pitch, in the order the notes started.
    form->MIDIInput1.setAction(2);
    EXPECT_EQ(notes(),
              (std::vector<Bytes>{{144, 62, 100}, {145, 50, 80}, {144, 62, 0}, {145, 50, 0}}));
}

TEST_F(Pump, ClosingTheOutputEndsItsSoundingNotes) {
    play({{144, 60, 100}});
    form->MIDIOutput1.setAction(2);
    const auto out = notes();
    ASSERT_EQ(out.size(), 2u);
    // Either form of release, a velocity-0 note-on or a note-off, is accepted, as long as it ends
    // note 60.
    const bool release = (out[1][0] == 144 && out[1][2] == 0) || out[1][0] == 128;
    EXPECT_TRUE(release);
    EXPECT_EQ(out[1][1], 60);
}
