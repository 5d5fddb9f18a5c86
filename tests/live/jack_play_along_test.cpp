// Play Along through the tests' JACK server (scripts/jack-server.sh start):
// a guitar peer plays into the window's input, a listener peer hears its
// output. The file and the take are written and read back by mido.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

#include "app/shell/form1.h"
#include "core/steady_ms.h"
#include "engine/live/jack/jack_backend.h"
#include "engine/live/jack/jack_session.h"
#include "engine/live/virtual/virtual_port_backend.h"
#include "support/form_fixture.h"
#include "support/jack_peer.h"
#include "support/jack_route.h"
#include "support/memory_backend.h"
#include "support/menu.h"
#include "support/midi_bytes.h"
#include "support/mido_notes.h"
#include "support/mouse.h"

using namespace corvala;
using namespace corvala::shell;
using corvala::testing::Peer;
namespace ct = corvala::testing;

namespace {

// Upper bound, in milliseconds, for each wait on the window or on what the listener hears; a wait
// that runs out fails the test.
constexpr int kWaitMs = 10000;
constexpr const char* kPython = "/usr/bin/python3";
// The file: one beat (500 ms at 120 bpm) apart, on channel 10, which no
// ticked strip takes.
constexpr int kFileChannel = 9;
// Note-on times of the file's four notes from its start: note i sits at i·480 ticks, and at 480
// ticks a beat and 500000 µs a beat that is i·500 ms.
const std::vector<double> kBeatsMs{0, 500, 1000, 1500};

// Runs the script with python3 -c, so args arrive as sys.argv[1] on; a run that does not end
// within 30 s, or exits non-zero, fails the test with its stderr and returns false.
bool runPython(const char* script, const QStringList& args) {
    QProcess p;
    p.start(kPython, QStringList{QStringLiteral("-c"), QString::fromLatin1(script)} + args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        ADD_FAILURE() << p.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

// Writes notes 40 to 43 on mido channel 9, each 96 ticks (100 ms) long; a note-on's delta counts
// from the previous note-off, e.g. note 1 waits 480 − 96 = 384 ticks.
bool writeFile(const QString& path) {
    static const char* script = R"(
import sys, mido
f = mido.MidiFile(ticks_per_beat=480)
t = mido.MidiTrack(); f.tracks.append(t)
t.append(mido.MetaMessage('set_tempo', tempo=500000, time=0))
last = 0
for i in range(4):
    t.append(mido.Message('note_on', channel=9, note=40 + i, velocity=100, time=i * 480 - last))
    t.append(mido.Message('note_off', channel=9, note=40 + i, velocity=0, time=96))
    last = i * 480 + 96
f.save(sys.argv[1])
)";
    return runPython(script, {path});
}

// Each test gets a fresh folder and window, with the guitar's output chosen as input, the
// listener's input as output, and an offset of 2.
class JackPlayAlong : public ::testing::Test {
  protected:
    void SetUp() override {
        ct::app();
        if (!live::jackServerAnswers())
            GTEST_SKIP() << "no JACK server (scripts/jack-server.sh start)";
        ASSERT_TRUE(guitar.ok() && listener.ok());
        // No foot controls a player kept can take the guitar's notes.
        qputenv("XDG_CONFIG_HOME", folder.path().toUtf8());
        memory = &catalog.add(std::make_unique<live::MemoryBackend>());
        memory->addOutput("Default out", live::DeviceKind::Builtin);
        memory->addOutput("Synth out", live::DeviceKind::Builtin);
        // The JACK backend and the virtual port backend are given the same session object.
        auto jack = std::make_shared<live::JackSession>();
        catalog.add(std::make_unique<live::JackBackend>(jack));
        catalog.add(std::make_unique<live::VirtualPortBackend>(jack));
        form = std::make_unique<Form1>(
            catalog, TipPlaces{folder.path(), folder.filePath(QStringLiteral("tips.ini"))});
        form->startUp();
        ct::showActive(form.get());
        choose("Combo2", guitar.outName());
        choose("Combo1", listener.inName());
        // Replaces the offset text with 2, which is why the guitar's note 60 is expected to leave
        // as 62.
        auto* offset = form->control<TextBox>(QStringLiteral("Text1(0)"));
        offset->setFocus();
        offset->selectAll();
        QTest::keyClicks(offset, QStringLiteral("2"));
        // The chosen connections carry from a later cycle on (on PipeWire's
        // JACK, a few cycles after they are made).
        ASSERT_TRUE(ct::routeCarries(guitar, listener, true));

        // The file is then picked through the folder list and the file name box, which is what
        // Play uses.
        ASSERT_TRUE(writeFile(folder.filePath(QStringLiteral("song.mid"))));
        ASSERT_TRUE(form->control<media::DirList>(QStringLiteral("Dir1"))->setPath(folder.path()));
        form->control<TextBox>(QStringLiteral("Text3"))->setText(QStringLiteral("song.mid"));
    }
    // The window closes here, before the peers, catalog and folder it uses are destroyed.
    void TearDown() override { form.reset(); }

    void choose(const char* listName, const std::string& device) {
        ct::chooseWithMouseOnceListed(form->control<DropDownList>(QString::fromLatin1(listName)),
                                      device, kWaitMs);
    }
    // Clicks the named button, reporting its name if it is hidden or disabled; that assertion
    // returns from this helper only, and the test goes on.
    void click(const char* name) {
        auto* button = form->control<Button>(QString::fromLatin1(name));
        ASSERT_TRUE(button->isVisible() && button->isEnabled()) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Clicks the menu item only when its check differs from on, so asking twice for the same state
    // clicks once.
    void playAlong(bool on) {
        auto* item = form->findChild<QAction*>(QStringLiteral("mnuPlayAlong"));
        if (item->isChecked() != on) ct::clickMenu(form.get(), {"mnuFile", "mnuPlayAlong"});
        ASSERT_EQ(item->isChecked(), on);
    }
    // What the listener heard on a channel.
    std::vector<Peer::Timed> heard(int channel) const {
        // Note-ons with velocity 0 are kept too; other channel messages and anything that is not a
        // channel message are dropped.
        std::vector<Peer::Timed> out;
        for (const auto& t : listener.receivedTimed())
            if (!t.bytes.empty() && midi::isChannelStatus(t.bytes[0]) &&
                midi::channelOf(t.bytes[0]) == channel && midi::kindOf(t.bytes[0]) == midi::kNoteOn)
                out.push_back(t);
        return out;
    }

    // Names of their own: PipeWire's JACK lets two clients share one.
    Peer guitar{"corvala_test_guitar"}, listener{"corvala_test_listener"};
    live::DeviceCatalog catalog;
    // Points into catalog, which owns the backend.
    live::MemoryBackend* memory = nullptr;
    QTemporaryDir folder;
    std::unique_ptr<Form1> form;
};

TEST_F(JackPlayAlong, TheGuitarIsRetunedInItsOwnCycleWhileTheFilePlaysAndIsClosedWithTheOptionOff) {
    playAlong(true);
    click("Command6"); // Play
    ASSERT_TRUE(form->control<Frame>(QStringLiteral("Frame7"))->isVisible());
    // With Play Along on, the input device reads 2 while the file plays; with it off it reads 0.
    EXPECT_EQ(form->MIDIInput1.State(), 2);
    guitar.send(ct::noteOn(0, 60, 100));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !heard(0).empty(); }, kWaitMs));
    const Peer::Timed out = heard(0).front();
    EXPECT_EQ(out.bytes, ct::noteOn(0, 62, 100));
    ASSERT_EQ(guitar.sentTimed().size(), 1u);
    // Equal frames mean the retuned note left in the same JACK cycle, at the same frame, as the
    // guitar's note.
    EXPECT_EQ(out.frame, guitar.sentTimed().front().frame) << "not in the cycle it came in";
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard(kFileChannel).size() == 4; }, kWaitMs));

    click("Command7"); // Return
    // Play Along is turned off only after Return.
    playAlong(false);
    click("Command6");
    EXPECT_EQ(form->MIDIInput1.State(), 0);
    guitar.send(ct::noteOn(0, 64, 100));
    // The file's first note heard again (a fifth on channel 10) shows the second playback is under
    // way; the extra 300 ms gives a passed-through guitar note time to arrive.
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard(kFileChannel).size() >= 5; }, kWaitMs));
    QTest::qWait(300);
    EXPECT_EQ(heard(0).size(), 1u) << "the input was open while the file played";
}

TEST_F(JackPlayAlong, ATakeRecordedWhilePlayingAlongLinesUpWithTheFile) {
    playAlong(true);
    click("Command6"); // Play
    click("Command1"); // Record
    ASSERT_EQ(form->recording.RecordFlag, 1);
    std::optional<double> start;
    // Waits until the playback reports its start on the steady clock, the base the guitar's notes
    // are timed from.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (start = form->FXSnd1->playbackStartMs()).has_value(); }, kWaitMs));
    // The guitar plays on the file's beats, after the first.
    for (size_t i = 1; i < kBeatsMs.size(); ++i) {
        // For i = 1 the note 51 goes out 500 ms after playback began, and its note-off 100 ms
        // later.
        const auto at = live::steadyInstant(*start + kBeatsMs[i]);
        guitar.sendAtInstant(ct::noteOn(0, 50 + static_cast<int>(i), 90), at);
        guitar.sendAtInstant(ct::noteOff(0, 50 + static_cast<int>(i)),
                             at + std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard(0).size() == 3; }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard(kFileChannel).size() == 4; }, kWaitMs));
    // Stop ends the take and the playback in one click.
    click("Command9"); // Stop ends the take and the playback
    EXPECT_EQ(form->recording.RecordFlag, 0);
    EXPECT_FALSE(form->FXSnd1->playing());

    const QStringList files = QDir(folder.path()).entryList({QStringLiteral("*.mid")});
    ASSERT_EQ(files.size(), 2) << files.join(' ').toStdString();
    // The folder holds the song and the take, so the take is whichever name is not song.mid.
    const QString take = files.at(files.at(0) == QStringLiteral("song.mid") ? 1 : 0);
    const auto taken = ct::midoNoteOns(folder.filePath(take));
    const auto played = ct::midoNoteOns(folder.filePath(QStringLiteral("song.mid")));
    ASSERT_EQ(played.size(), kBeatsMs.size());
    ASSERT_EQ(taken.size(), kBeatsMs.size() - 1) << "the take holds the guitar alone";
    // A take is written in whole ticks (480 a beat at 120 bpm), each time
    // rounded to the nearest.
    const double tickMs = 500.0 / 480;
    for (size_t i = 0; i < taken.size(); ++i) {
        EXPECT_EQ(taken[i].channel, 0);
        // The guitar skipped beat 0, so take note i lines up with file note i + 1; the tolerance
        // is one tick plus 1e-9 for floating-point error.
        EXPECT_NEAR(taken[i].ms, played[i + 1].ms, tickMs + 1e-9) << "beat " << i + 1;
    }
}

} // namespace
