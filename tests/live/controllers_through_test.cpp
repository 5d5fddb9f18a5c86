// Pitch bend, controllers and pressure passed on: the live rule itself, and
// the window's menu option over in-memory devices, recorded and read back by
// mido.
#include "support/form_fixture.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sstream>

#include "engine/live/retuner.h"
#include "support/menu.h"
#include "support/midi_bytes.h"
#include "support/mouse.h"
#include "widgets/file_lists.h"

using corvala::live::Retuner;
using corvala::live::StripState;
using corvala::shell::Button;
using namespace corvala::testing;
namespace midi = corvala::midi;

namespace {

// Missing bytes become 0, so a two-byte message such as channel pressure gets 0 as its third byte.
midi::Message message(const Bytes& b) {
    auto at = [&b](size_t i) { return static_cast<int16_t>(i < b.size() ? b[i] : 0); };
    return {at(0), at(1), at(2)};
}

// Strips 0..5 active, strip 2 at -2 with a capo of 3: a note on strip 2 goes
// out one semitone higher.
StripState guitar(bool through) {
    // The offset and capo add up: -2 + 3 = +1, so note 64 leaves as 65. through decides whether
    // anything besides notes passes.
    StripState s;
    for (int i = 0; i < 6; ++i)
        s.active[static_cast<size_t>(i)] = true;
    s.offset[2] = -2;
    s.capo = 3;
    s.through = through;
    return s;
}

} // namespace

TEST(Through, TheLiveRuleSendsWhatFollowsANoteOnItsStrip) {
    struct Case {
        const char* name;
        bool through;
        std::vector<Bytes> in;
        std::vector<Bytes> out;
    };
    // Strip 9 lies outside the six active strips. Program changes are held back even with through
    // on, and with through off only the note-on of the last case passes.
    const std::vector<Case> cases = {
        {"bend, controller and pressure go out as they came",
         true,
         {pitchBend(2, 0, 80), controlChange(2, 1, 70), channelPressure(2, 40)},
         {pitchBend(2, 0, 80), controlChange(2, 1, 70), channelPressure(2, 40)}},
        {"polyphonic pressure follows its shifted note",
         true,
         {noteOn(2, 64, 90), polyPressure(2, 64, 30), noteOn(2, 64, 0)},
         {noteOn(2, 65, 90), polyPressure(2, 65, 30), noteOn(2, 65, 0)}},
        {"polyphonic pressure of no held note is shifted as a note-on would be",
         true,
         {polyPressure(2, 64, 30)},
         {polyPressure(2, 65, 30)}},
        {"an inactive strip passes nothing", true, {pitchBend(9, 0, 80)}, {}},
        {"program changes are not passed", true, {programChange(2, 5)}, {}},
        {"off: only notes",
         false,
         {pitchBend(2, 0, 80), controlChange(2, 1, 70), channelPressure(2, 40), noteOn(2, 64, 90),
          polyPressure(2, 64, 30)},
         {noteOn(2, 65, 90)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One Retuner per case keeps the held note across messages, which the polyphonic pressure
        // needs to find its shifted note.
        Retuner retuner;
        std::vector<Bytes> out;
        for (const auto& m : c.in) {
            const auto outcome = retuner.handle(guitar(c.through), message(m));
            // outcome.count says how many entries of send are filled for this message.
            for (int i = 0; i < outcome.count; ++i)
                out.push_back(wire(outcome.send[static_cast<size_t>(i)]));
        }
        EXPECT_EQ(out, c.out);
    }
}

class ThroughWindow : public FormFixture {
  protected:
    void SetUp() override {
        FormFixture::SetUp();
        // In the window, strip 2 gets -2 and no capo, so note 64 goes out as 62.
        offsetBox(2)->setText(QStringLiteral("-2"));
        showActive(form.get());
    }
    QAction* option() const { return form->findChild<QAction*>("mnuPassControllers"); }
    void clickOption() { clickMenu(form.get(), {"mnuFile", "mnuPassControllers"}); }

    // One message of each kind, with the pressure on the held note before its release.
    const std::vector<Bytes> played = {noteOn(2, 64, 90),       pitchBend(2, 0, 80),
                                       controlChange(2, 1, 70), channelPressure(2, 40),
                                       polyPressure(2, 64, 30), noteOn(2, 64, 0)};
};

TEST_F(ThroughWindow, OffByDefaultOnlyNotesGoOutAndBendIsNotTaken) {
    EXPECT_FALSE(option()->isChecked());
    // When off, the input does not even accept pitch bend on channel 2.
    EXPECT_FALSE(form->MIDIInput1.Accept(midi::kPitchBend | 2));
    play(played);
    // Only the note-on and its release come out, both shifted by -2.
    EXPECT_EQ(notes(), (std::vector<Bytes>{noteOn(2, 62, 90), noteOn(2, 62, 0)}));

    // On and off again through the menu: as before.
    clickOption();
    EXPECT_TRUE(option()->isChecked());
    clickOption();
    EXPECT_FALSE(option()->isChecked());
    EXPECT_FALSE(form->MIDIInput1.Accept(midi::kPitchBend | 2));
    play(played);
    // Four: the two notes of the first play and the two of this one.
    EXPECT_EQ(notes().size(), 4u);
}

TEST_F(ThroughWindow, OnEverythingGoesOutOnItsStripAndIsRecorded) {
    QTemporaryDir folder;
    // The take is saved into this scratch folder.
    ASSERT_TRUE(control<corvala::media::DirList>("Dir1")->setPath(folder.path()));
    clickOption();
    ASSERT_TRUE(option()->isChecked());

    auto* record = control<Button>("Command1");
    // The first click starts recording; the second ends it and writes the take.
    QTest::mouseClick(record, Qt::LeftButton);
    ASSERT_EQ(form->recording.RecordFlag, 1);
    play(played);
    QTest::mouseClick(record, Qt::LeftButton);
    ASSERT_EQ(form->recording.RecordFlag, 0);

    // The polyphonic pressure moves with its note to 62, and the rest pass unchanged.
    const std::vector<Bytes> expected = {noteOn(2, 62, 90),       pitchBend(2, 0, 80),
                                         controlChange(2, 1, 70), channelPressure(2, 40),
                                         polyPressure(2, 62, 30), noteOn(2, 62, 0)};
    EXPECT_EQ(notes(), expected);

    // The take, read by mido: the same messages.
    QProcess p;
    // python3 with mido prints each non-meta message of track 1 of the saved take as its bytes in
    // decimal, one message per line.
    p.start("/usr/bin/python3", {"-c",
                                 "import sys, mido\n"
                                 "for msg in mido.MidiFile(sys.argv[1]).tracks[1]:\n"
                                 "    if not msg.is_meta: print(*msg.bytes())\n",
                                 folder.filePath("Untitled.mid")});
    // Waits up to 30 s; a failing script shows its standard error.
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    std::vector<Bytes> recorded;
    std::istringstream lines(p.readAllStandardOutput().toStdString());
    // Each line becomes one message's bytes, to compare with what went out live.
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        Bytes b;
        for (int v; words >> v;)
            b.push_back(static_cast<uint8_t>(v));
        recorded.push_back(b);
    }
    EXPECT_EQ(recorded, expected);
}
