// Player mode and the track sender over in-memory devices and the real window.
#include "support/form_fixture.h"
#include "support/mouse.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <type_traits>

#include "core/midi.h"
#include "core/steady_ms.h"
#include "engine/media/file_player.h"
#include "engine/media/smf_codec.h"
#include "support/midi_bytes.h"
#include "widgets/file_lists.h"

using corvala::media::DirList;
using corvala::media::FilePlayer;
using corvala::media::MidiFile;
using corvala::shell::Button;
using corvala::shell::Frame;
using corvala::shell::PictureBox;
using corvala::shell::TextBox;
using namespace corvala::testing;
namespace midi = corvala::midi;

namespace {

// Meta events as the file component holds them: status kSmfMeta, type in Data1.
constexpr int16_t kMeta = corvala::media::kSmfMeta;
constexpr int16_t kMetaText = 0x01;
constexpr int16_t kMetaTempo = corvala::media::kMetaTempo;

// One event for the file component: status, data, delta in ms.
struct TrackEvent {
    int16_t message, data1, data2;
    double deltaMs;
};

class Player : public FormFixture {
  protected:
    void SetUp() override {
        FormFixture::SetUp();
        ASSERT_TRUE(folder.isValid());
        // Program change 30 and three notes on channel 2, 3 s long.
        ASSERT_TRUE(QFile::copy(QStringLiteral(CORVALA_TEST_DATA "/mido_running_status.mid"),
                                folder.filePath("song.mid")));
        ASSERT_TRUE(control<DirList>("Dir1")->setPath(folder.path()));
        control<TextBox>("Text3")->setText("song.mid");
    }

    void fillTrack(const std::vector<TrackEvent>& events) {
        MidiFile& f = form->Midifile1;
        f.setTrack(1);
        f.beginTrack();
        for (const auto& e : events)
            f.append({e.message, e.data1, e.data2}, e.deltaMs);
    }

    void click(const char* name) { control<Button>(QString::fromLatin1(name))->click(); }
    FilePlayer& player() { return dynamic_cast<FilePlayer&>(*form->FXSnd1); }

    // Runs the event loop until at least n messages reached the output.
    std::vector<corvala::live::MemoryBackend::Sent> waitForSent(size_t n) {
        QElapsedTimer t;
        t.start();
        while (memory->sent("Synth out").size() < n && t.elapsed() < 5000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(2);
        }
        return memory->sent("Synth out");
    }

    void expectLive(bool live) {
        EXPECT_EQ(control<PictureBox>("Picture5")->isEnabled(), live);
        EXPECT_EQ(control<Frame>("Frame7")->isVisible(), !live);
        EXPECT_EQ(form->MIDIInput1.State(), live ? 2 : 0);
        EXPECT_EQ(memory->inputOpen("Guitar"), live);
        EXPECT_EQ(form->MIDIOutput1.State() >= 1, live);
    }

    QTemporaryDir folder;
};

TEST_F(Player, TrackSenderQueuesEachEventAtTheSumOfItsDeltas) {
    fillTrack({{midi::kNoteOn, 60, 100, 0},
               {kMeta, kMetaTempo, 0, 40}, // a meta event: not sent, its delta counts
               {midi::kNoteOn, 64, 90, 20},
               {midi::kNoteOff, 60, 0, 60},
               {midi::kControlChange, midi::kChannelVolume, 100, 0}});
    // The output's Time counts from its opening.
    const int64_t opened = corvala::live::steadyMs();
    form->MIDIOutput1.setAction(2);
    form->MIDIOutput1.setAction(1);
    const size_t before = memory->sent("Synth out").size();

    form->playerMode().playTrack(1);
    EXPECT_EQ(form->playerMode().SendTime(), 120);
    EXPECT_EQ(form->playerMode().PrevSendTime(), 120);

    const auto all = waitForSent(before + 4);
    ASSERT_EQ(all.size(), before + 4);
    const std::vector<std::pair<Bytes, int>> expected = {
        {noteOn(0, 60, 100), 0},
        {noteOn(0, 64, 90), 60},
        {noteOff(0, 60, 0), 120},
        {controlChange(0, midi::kChannelVolume, 100), 120}};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(all[before + i].bytes, expected[i].first) << "event " << i;
        EXPECT_GE(all[before + i].ms, opened + expected[i].second - 1) << "event " << i;
    }
}

TEST_F(Player, TrackSenderYieldsAfterEveryEventMetaOnesToo) {
    // A note played at the input goes out at once, whatever the sender does.
    for (size_t metaEvents : {0, 3}) {
        fillTrack(std::vector<TrackEvent>(metaEvents, TrackEvent{kMeta, kMetaText, 0, 10}));
        const size_t before = notes().size();
        ASSERT_TRUE(memory->inject("Guitar", noteOn(0, 50, 80)));
        EXPECT_EQ(notes().size(), before + 1) << metaEvents;
        form->playerMode().playTrack(1);
        EXPECT_EQ(notes().size(), before + 1) << metaEvents;
        EXPECT_EQ(form->playerMode().SendTime(), 0);
        settle();
    }
}

TEST_F(Player, TrackSenderSendsTracksOfMoreThan32767Events) {
    std::vector<TrackEvent> events(40000, TrackEvent{kMeta, kMetaText, 0, 1});
    events.push_back({midi::kNoteOn, 60, 100, 0});
    fillTrack(events);
    const size_t before = notes().size();
    form->playerMode().playTrack(1);
    EXPECT_EQ(form->playerMode().SendTime(), 40000);
    form->MIDIOutput1.setAction(3); // drop the note queued 40 s ahead
    EXPECT_EQ(notes().size(), before);
}

TEST_F(Player, PlayClosesThePortsShowsTheFrameAndPlaysTheFile) {
    // Counted before Play: the player's thread may send at once.
    const size_t at = memory->sent("Synth out").size();
    click("Command6");
    expectLive(false);
    EXPECT_TRUE(player().playing());
    // The file's program change and first note reach the output device.
    const auto all = waitForSent(at + 2);
    std::vector<Bytes> played;
    for (size_t i = at; i < all.size(); ++i)
        played.push_back(all[i].bytes);
    EXPECT_NE(std::find(played.begin(), played.end(), programChange(1, 30)), played.end());
    EXPECT_NE(std::find(played.begin(), played.end(), noteOn(1, 60, 100)), played.end());
}

TEST_F(Player, StopSilencesAndTheFramesPlayStartsAgain) {
    const size_t at = memory->sent("Synth out").size();
    click("Command6");
    waitForSent(at + 2);
    click("Command9");
    EXPECT_FALSE(player().playing());
    expectLive(false);
    const auto afterStop = memory->sent("Synth out");
    EXPECT_EQ(afterStop.back().bytes, controlChange(1, midi::kAllNotesOff, 0)); // on channel 2
    QThread::msleep(600); // past the file's next two notes
    QCoreApplication::processEvents();
    EXPECT_EQ(memory->sent("Synth out").size(), afterStop.size());

    click("Command8");
    EXPECT_TRUE(player().playing());
    expectLive(false);
}

TEST_F(Player, ReturnBringsTheLivePathBack) {
    // Also when nothing plays: the stop steps run anyway.
    for (bool playedFirst : {true, false}) {
        if (playedFirst) click("Command6");
        click("Command7");
        EXPECT_FALSE(player().playing());
        expectLive(true);
        EXPECT_EQ(form->MIDIOutput1.DeviceID(), 0);
        const size_t before = notes().size();
        play({noteOn(0, 60, 100), noteOn(0, 60, 0)});
        EXPECT_EQ(notes().size(), before + 2) << playedFirst;
    }
}

// Return closes an Open panel left on screen: its pieces would cover MIDI Out
// and its OK would play through the live output with no Stop to end it.
TEST_F(Player, ReturnClosesTheOpenPanel) {
    ASSERT_NO_FATAL_FAILURE(showActive(form.get()));
    QTest::mouseClick(control<Button>("Command6"), Qt::LeftButton);
    QTest::mouseClick(control<Button>("Command3(2)"), Qt::LeftButton);
    const QStringList pieces{"Drive1",    "Dir1",      "File1", "Text5",
                             "Command10", "Command11", "Check2"};
    for (const QString& name : pieces)
        ASSERT_TRUE(control<QWidget>(name)->isVisible()) << name.toStdString();
    QTest::mouseClick(control<Button>("Command7"), Qt::LeftButton);
    for (const QString& name : pieces)
        EXPECT_FALSE(control<QWidget>(name)->isVisible()) << name.toStdString();
    expectLive(true);
    EXPECT_FALSE(player().playing());
}

TEST_F(Player, PlayOfAMissingFileStillLeavesTheLivePath) {
    control<TextBox>("Text3")->setText("missing.mid");
    for (const char* play : {"Command6", "Command8"}) {
        click(play);
        expectLive(false);
        EXPECT_FALSE(player().playing()) << play;
        click("Command7");
        expectLive(true);
    }
}

} // namespace
