// The record button over in-memory devices and the real window: recordings
// made through the input pump are read back by mido and rendered by the
// fluidsynth program.
#include "support/form_fixture.h"

#include <QAction>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <QTest>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/shell/termination_signals.h"
#include "core/midi.h"
#include "core/steady_ms.h"
#include "support/midi_bytes.h"
#include "support/small_mount.h"
#include "widgets/file_lists.h"

using corvala::media::DirList;
using corvala::shell::Button;
using corvala::shell::Label;
using corvala::shell::PictureBox;
using corvala::shell::TextBox;
using corvala::shell::VSlider;
using namespace corvala::testing;
namespace midi = corvala::midi;

namespace {

constexpr const char* kPython = "/usr/bin/python3";
// Rendering is skipped when this General MIDI SoundFont is not installed.
constexpr const char* kSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// One channel message of a file as mido reads it: track, absolute tick, bytes.
struct FileEvent {
    int track = 0;
    long tick = 0;
    Bytes bytes;
};

// mido's view of a file: its ticks per beat, the first tempo it reports, and every channel message
// with its track and absolute tick.
struct ReadBack {
    int ticksPerBeat = 0;
    int tempo = 0; // microseconds per beat, from the first tempo event
    std::vector<FileEvent> events;
    // Milliseconds of an absolute tick, at the file's one tempo.
    double ms(long tick) const { return tick * (tempo / 1000.0) / ticksPerBeat; }
    // Messages of track n in file order; the tests look for the recorded take in track 1.
    std::vector<FileEvent> track(int n) const {
        std::vector<FileEvent> out;
        for (const auto& e : events)
            if (e.track == n) out.push_back(e);
        return out;
    }
};

// Reads a MIDI file with mido, independently of our own reader.
ReadBack readWithMido(const QString& path) {
    // Prints the ticks per beat, a line per tempo event, and one line per channel message with its
    // track, absolute tick and bytes; other meta events print nothing.
    static const char* script = R"(
import sys, mido
m = mido.MidiFile(sys.argv[1])
print('tpb', m.ticks_per_beat)
for i, t in enumerate(m.tracks):
    tick = 0
    for msg in t:
        tick += msg.time
        if msg.is_meta:
            if msg.type == 'set_tempo': print('tempo', msg.tempo)
        else:
            print('msg', i, tick, *msg.bytes())
)";
    QProcess p;
    // With -c the script text is the program, and the path becomes sys.argv[1].
    p.start(kPython, {"-c", script, path});
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    ReadBack r;
    std::istringstream in(p.readAllStandardOutput().toStdString());
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "tpb") {
            words >> r.ticksPerBeat;
        } else if (kind == "tempo") {
            // Only the first tempo is kept, so ms() is right only for files with a single tempo.
            if (r.tempo == 0) words >> r.tempo;
        } else if (kind == "msg") {
            FileEvent e;
            words >> e.track >> e.tick;
            int b;
            while (words >> b)
                e.bytes.push_back(static_cast<uint8_t>(b));
            r.events.push_back(e);
        }
    }
    return r;
}

// The colour a control shows away from its caption.
QColor backOf(QWidget* w) {
    // grab renders the widget into a pixmap; pixel (4, 4) sits near the top-left corner, clear of
    // caption text, so it shows the background colour.
    return w->grab().toImage().pixelColor(4, 4);
}

// Background while idle, with kLightCyan below it while recording; expectLooks checks both on the
// button, the label and the name box.
const QColor kRed(255, 0, 0);
const QColor kLightCyan(128, 255, 255);

// Each test records into its own temporary folder, set as the file panel's folder so takes are
// saved there.
class Recording : public FormFixture {
  protected:
    void SetUp() override {
        FormFixture::SetUp();
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(control<DirList>("Dir1")->setPath(folder.path()));
    }

    // Command1 is the record button: one press starts a take, the next stops and saves it.
    void press() { control<Button>("Command1")->click(); }
    void name(const char* text) { control<TextBox>("Text3")->setText(QString::fromLatin1(text)); }
    QString file(const char* name) const { return folder.filePath(QString::fromLatin1(name)); }

    // Feeds messages with the given arrival times (ms from base), then lets the
    // window handle them.
    void playAt(int64_t base, const std::vector<std::pair<int, Bytes>>& timed) {
        // Each message gets base + ms as its arrival time, so the recorded deltas come from these
        // stamps, not from when settle handles them.
        for (const auto& [ms, bytes] : timed)
            ASSERT_TRUE(memory->injectAt("Guitar", bytes, base + ms));
        settle();
    }

    // Checks how the record frame looks: idle or recording.
    void expectLooks(bool recording) {
        // Idle shows ">" and "Record" on red; recording shows "|" and "Stop" on light cyan, with
        // Picture4 disabled.
        const QColor back = recording ? kLightCyan : kRed;
        EXPECT_EQ(control<Button>("Command1")->text(), recording ? "|" : ">");
        EXPECT_EQ(control<Label>("Label7")->caption(), recording ? "Stop" : "Record");
        EXPECT_EQ(backOf(control<Button>("Command1")), back);
        EXPECT_EQ(backOf(control<Label>("Label7")), back);
        EXPECT_EQ(backOf(control<TextBox>("Text3")), back);
        EXPECT_EQ(control<PictureBox>("Picture4")->isEnabled(), !recording);
    }

    // Each recorded event of track 1 against the expected bytes and arrival
    // ms (counted from the first message): in order, within one tick.
    void expectTrack(const QString& path, const std::vector<std::pair<int, Bytes>>& expected) {
        ASSERT_TRUE(QFile::exists(path)) << path.toStdString();
        const ReadBack r = readWithMido(path);
        // The saved take must use 480 ticks per beat and 500,000 µs per beat, which is 120 bpm.
        EXPECT_EQ(r.ticksPerBeat, 480);
        EXPECT_EQ(r.tempo, 500000);
        const auto track = r.track(1);
        ASSERT_EQ(track.size(), expected.size());
        // One tick here is 500 / 480 ≈ 1.04 ms, the tolerance for each event's time.
        const double oneTick = r.ms(1);
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(track[i].bytes, expected[i].second) << "event " << i;
            // Times are absolute from the file's start, so the first expected time is 0 even
            // though the messages were stamped seconds after base.
            EXPECT_NEAR(r.ms(track[i].tick), expected[i].first, oneTick) << "event " << i;
        }
    }

    QTemporaryDir folder;
};

TEST_F(Recording, PerformanceIsWrittenRetunedWithItsArrivalTimesAndPlays) {
    // Together these set the retuning whose effect is checked below: note 64 on strip 2 goes out
    // and is recorded as 65.
    control<TextBox>("Text1(2)")->setText("-2");
    control<VSlider>("VSliderTranspose")->setValue(3);
    press();
    EXPECT_EQ(form->recording.RecordFlag, 1);
    expectLooks(true);

    const int64_t base = corvala::live::steadyMs() - 5000;
    playAt(base, {
                     {0, noteOn(2, 64, 90)},    // strip 2, retuned to 65
                     {120, noteOn(9, 40, 100)}, // strip 9 is off: recorded, not sent
                     {250, controlChange(0, midi::kChannelVolume, 100)}, // a controller
                     {300, {midi::kActiveSensing}}, // active sensing never arrives
                     {310, {midi::kReset}},         // system reset is not recorded
                     {400, noteOn(2, 64, 0)},       // release of the retuned note
                     {1000, noteOff(5, 40, 64)},    // note-off on strip 5
                 });
    // Among the notes sent, only the retuned note and its release appear; the strip 9 note stays
    // out.
    EXPECT_EQ(notes(), (std::vector<Bytes>{noteOn(2, 65, 90), noteOn(2, 65, 0)}));

    // The second press stops and writes the take under the default name Untitled.mid in the
    // panel's folder.
    press();
    EXPECT_EQ(form->recording.RecordFlag, 0);
    EXPECT_FALSE(form->recording.RecordStarted);
    expectLooks(false);
    EXPECT_EQ(form->filePanel().FolderPath(), folder.path() + "/");
    // The file holds the bytes as sent, with the retuned note number, plus the strip 9 note and
    // the controller; active sensing and reset are absent.
    expectTrack(file("Untitled.mid"), {{0, noteOn(2, 65, 90)},
                                       {120, noteOn(9, 40, 100)},
                                       {250, controlChange(0, midi::kChannelVolume, 100)},
                                       {400, noteOn(2, 65, 0)},
                                       {1000, noteOff(5, 40, 64)}});

    // The file plays: the synthesizer program renders it to sound.
    if (!QFile::exists(kSoundFont)) GTEST_SKIP() << "no General MIDI SoundFont";
    const QString wav = file("render.wav");
    QProcess synth;
    // -n and -i keep fluidsynth from opening MIDI input and its shell, -F renders the file into
    // the wav, and -r sets 22050 samples per second.
    synth.start("fluidsynth", {"-ni", "-F", wav, "-r", "22050", kSoundFont, file("Untitled.mid")});
    ASSERT_TRUE(synth.waitForFinished(60000));
    QProcess peak;
    // Prints the frame count and the largest absolute 16-bit sample of the rendering.
    peak.start(kPython, {"-c",
                         "import sys, wave, array\n"
                         "w = wave.open(sys.argv[1])\n"
                         "a = array.array('h', w.readframes(w.getnframes()))\n"
                         "print(w.getnframes(), max(abs(x) for x in a))\n",
                         wav});
    ASSERT_TRUE(peak.waitForFinished(30000));
    std::istringstream words(peak.readAllStandardOutput().toStdString());
    long frames = 0, loudest = 0;
    words >> frames >> loudest;
    EXPECT_GT(frames, 22050 / 2); // at least the recording's length
    EXPECT_GT(loudest, 300);      // not silence
}

TEST_F(Recording, AfterStopTheGuitarPlaysOn) {
    press();
    press(); // no input in between: the clock never starts, the track stays empty
    EXPECT_FALSE(form->recording.RecordStarted);
    // After stop the input is back in state 2 and the output open on device 0, the live path the
    // check below relies on.
    EXPECT_EQ(form->MIDIInput1.State(), 2);
    EXPECT_TRUE(memory->inputOpen("Guitar"));
    EXPECT_GE(form->MIDIOutput1.State(), 1);
    EXPECT_EQ(form->MIDIOutput1.DeviceID(), 0);
    // An empty take still gives a file, with an empty track 1.
    expectTrack(file("Untitled.mid"), {});

    // A note played after the stop reaches the output through the input.
    const size_t before = notes().size();
    play({noteOn(0, 60, 100), noteOn(0, 60, 0)});
    const auto all = notes();
    EXPECT_EQ(std::vector<Bytes>(all.begin() + static_cast<long>(before), all.end()),
              (std::vector<Bytes>{noteOn(0, 60, 100), noteOn(0, 60, 0)}));
}

TEST_F(Recording, AnEmptyNameStartsNothing) {
    name("");
    press();
    // With an empty name nothing starts: RecordFlag stays 0 and the input's recorder switch stays
    // off.
    EXPECT_EQ(form->recording.RecordFlag, 0);
    EXPECT_FALSE(form->MIDIInput1.RecorderSwitch());
    expectLooks(false);

    name("take.mid");
    press();
    EXPECT_EQ(form->recording.RecordFlag, 1);
    EXPECT_TRUE(form->MIDIInput1.RecorderSwitch());
    expectLooks(true);

    // An empty name while recording does not stop it either.
    name("");
    // A press with an empty name leaves RecordFlag at 1 but turns the recorder switch off.
    press();
    EXPECT_EQ(form->recording.RecordFlag, 1);
    EXPECT_FALSE(form->MIDIInput1.RecorderSwitch());
}

TEST_F(Recording, TheSecondRecordingTakesAFreshReferenceTime) {
    // Base lies 20 s back; the second take's stamps start 9 s later, yet its file starts at 0
    // again, so each take measures from its own first message.
    const int64_t base = corvala::live::steadyMs() - 20000;
    press();
    playAt(base, {{0, noteOn(0, 60, 100)}, {100, noteOn(0, 60, 0)}});
    press();
    name("second.mid");
    press();
    playAt(base + 9000, {{0, noteOn(0, 62, 100)}, {200, noteOn(0, 62, 0)}});
    press();
    expectTrack(file("Untitled.mid"), {{0, noteOn(0, 60, 100)}, {100, noteOn(0, 60, 0)}});
    expectTrack(file("second.mid"), {{0, noteOn(0, 62, 100)}, {200, noteOn(0, 62, 0)}});
}

TEST_F(Recording, SaveAsWhileRecordingNamesTheFileWrittenAtStop) {
    press();
    play({noteOn(0, 60, 100)});
    // The name box is disabled; the menu item still shows the panel.
    form->findChild<QAction*>("SaveAsmnu")->trigger();
    ASSERT_TRUE(control<TextBox>("Text4")->isVisible());
    // Text4 and Command4 are the Save As panel's name box and OK button; OK copies the name into
    // Text3.
    control<TextBox>("Text4")->setText("renamed.mid");
    control<Button>("Command4")->click();
    EXPECT_EQ(control<TextBox>("Text3")->text(), "renamed.mid");
    press();
    // The stop writes only under the new name; no Untitled.mid is made on the way.
    EXPECT_FALSE(QFile::exists(file("Untitled.mid")));
    expectTrack(file("renamed.mid"), {{0, noteOn(0, 60, 100)}});
}

TEST_F(Recording, AFailedSaveStillEndsTheRecordingWithBothPortsClosed) {
    press();
    play({noteOn(0, 60, 100)});
    // A name inside a folder that does not exist makes the save at stop fail.
    name("no-such-folder/take.mid");
    press();
    // The failure still ends the recording and closes both ports, while the recorder switch stays
    // on and no file appears.
    EXPECT_EQ(form->recording.RecordFlag, 0);
    EXPECT_TRUE(form->MIDIInput1.RecorderSwitch());
    EXPECT_EQ(form->MIDIInput1.State(), 0);
    EXPECT_EQ(form->MIDIOutput1.State(), 0);
    expectLooks(false);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{});
}

TEST_F(Recording, AFailedStartKeepsWhatWasDoneAndStillSetsTheSwitch) {
    // With the input closed and its device removed, the press cannot reopen it, yet the recording
    // flag, the look and the switch still turn on.
    form->ports().closeInput();
    memory->removeInput("Guitar");
    form->MIDIInput1.setRecorderSwitch(false);
    press(); // the input cannot be opened again
    EXPECT_EQ(form->recording.RecordFlag, 1);
    expectLooks(true);
    EXPECT_TRUE(form->MIDIInput1.RecorderSwitch());
    EXPECT_EQ(form->MIDIInput1.State(), 0);
}

// Closing the window or choosing Exit while recording writes the recording.
class RecordingAtClose : public Recording, public ::testing::WithParamInterface<bool> {};

// The parameter picks Exit (true) or closing the window (false); either way RecordFlag returns to
// 0 and the take is written, and only after Exit does the input show state 2.
TEST_P(RecordingAtClose, WritesTheRunningRecording) {
    press();
    const int64_t base = corvala::live::steadyMs() - 1000;
    playAt(base, {{0, noteOn(0, 60, 100)}, {300, noteOn(0, 60, 0)}});
    if (GetParam())
        form->findChild<QAction*>("mnuExit")->trigger();
    else
        form->close();
    EXPECT_EQ(form->recording.RecordFlag, 0);
    EXPECT_EQ(form->MIDIInput1.State(), GetParam() ? 2 : 0);
    expectTrack(file("Untitled.mid"), {{0, noteOn(0, 60, 100)}, {300, noteOn(0, 60, 0)}});
}

INSTANTIATE_TEST_SUITE_P(CloseOrExit, RecordingAtClose, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Exit" : "Close"; });

// The take's name as a person types it: into the name box, then Record and Stop.
class TakeNames : public Recording {
  protected:
    // Ctrl+A and Delete empty the box first, so the typed text replaces whatever name was there.
    void type(TextBox* box, const QString& text) {
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, text);
    }
    void click(const char* name) { QTest::mouseClick(control<Button>(name), Qt::LeftButton); }
    QString message() const { return control<Label>("LabelMessage")->caption(); }
    // Hidden files are listed too, so dot-prefixed temporary files show up.
    QStringList files() const { return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden); }
    void putFile(const QString& name, const std::string& bytes) {
        std::ofstream(QFile::encodeName(file(name.toLatin1().constData())).constData(),
                      std::ios::binary)
            << bytes;
    }
    std::string contents(const QString& path) const {
        std::ifstream in(QFile::encodeName(path).constData(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

TEST_F(TakeNames, ANameIsAFileNameInsideThePanelsFolder) {
    struct Case {
        QString typed;
        QString saved; // empty: refused
    };
    // Spaces around a name are trimmed, and .mid is added unless the name already ends in it in
    // either case; names with a slash, . or .., blank names and over-long names are refused. 251
    // characters plus .mid make 255, the usual Linux limit for one file name, while 300 exceed it.
    const std::vector<Case> cases = {
        {"take", "take.mid"},
        {"  spaced.mid  ", "spaced.mid"},
        {"song.MID", "song.MID"},
        {".hidden", ".hidden.mid"},
        {"a/b.mid", ""},
        {"/tmp/abs.mid", ""},
        {"..", ""},
        {".", ""},
        {"   ", ""},
        {QString(300, 'x'), ""},
        {QString(251, 'n') + ".mid", QString(251, 'n') + ".mid"}, // no room left for a suffix
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        type(control<TextBox>("Text3"), c.typed);
        click("Command1");
        // A refused name leaves RecordFlag at 0 and a message starting "Not recording", and the
        // loop moves on to the next case.
        if (c.saved.isEmpty()) {
            EXPECT_EQ(form->recording.RecordFlag, 0) << "refused names record nothing";
            EXPECT_TRUE(message().startsWith("Not recording")) << message().toStdString();
            continue;
        }
        ASSERT_EQ(form->recording.RecordFlag, 1);
        EXPECT_EQ(message(), "");
        // One note-on, recorded at the take's start, so tick 0.
        play({{144, 60, 100}});
        click("Command1");
        // Text3 shows the name actually used, so "take" becomes "take.mid".
        EXPECT_EQ(control<TextBox>("Text3")->text(), c.saved);
        expectTrack(file(c.saved.toLatin1().constData()), {{0, {144, 60, 100}}});
    }
    EXPECT_FALSE(QFile::exists("/tmp/abs.mid"));

    // The Save As box follows the same rules; a refused name keeps the panel open.
    form->findChild<QAction*>("SaveAsmnu")->trigger();
    TextBox* saveAs = control<TextBox>("Text4");
    type(saveAs, "../up");
    click("Command4");
    // The refused name "../up" keeps the panel visible and shows a message starting "Name
    // refused".
    EXPECT_TRUE(saveAs->isVisible());
    EXPECT_TRUE(message().startsWith("Name refused")) << message().toStdString();
    type(saveAs, "named");
    click("Command4");
    EXPECT_FALSE(saveAs->isVisible());
    EXPECT_EQ(control<TextBox>("Text3")->text(), "named.mid");
    // The refusal no longer applies: its red line is gone.
    EXPECT_EQ(message(), "");
}

TEST_F(TakeNames, ANewTakeNeverReplacesAFile) {
    // Untitled.mid and Untitled-2.mid already exist, so the takes get the next free numbers: 3,
    // then 4, because the first take now occupies Untitled-3.mid.
    putFile("Untitled.mid", "earlier work");
    putFile("Untitled-2.mid", "more earlier work");
    for (const char* expected : {"Untitled-3.mid", "Untitled-4.mid"}) {
        click("Command1");
        play({{144, 62, 90}});
        click("Command1");
        EXPECT_EQ(control<TextBox>("Text3")->text(), expected);
        expectTrack(file(expected), {{0, {144, 62, 90}}});
    }
    EXPECT_EQ(contents(file("Untitled.mid")), "earlier work");
    EXPECT_EQ(contents(file("Untitled-2.mid")), "more earlier work");
}

TEST_F(TakeNames, ATakeTheReadOnlyFolderRefusesIsKeptUntilSaveAs) {
    const QString locked = folder.filePath("locked");
    // SmallMount mounts a small file system with the options ro,size=16k at locked; where it
    // cannot, the test is skipped with its reason.
    corvala::test_support::SmallMount readOnly(QFile::encodeName(locked).toStdString(),
                                               "ro,size=16k");
    if (!readOnly.mounted()) GTEST_SKIP() << readOnly.skipReason();
    ASSERT_TRUE(control<DirList>("Dir1")->setPath(locked));

    click("Command1");
    play({{144, 64, 80}});
    click("Command1");
    // The stop ends the recording but keeps the take unsaved, and the message carries the system's
    // "Read-only file system" text.
    EXPECT_EQ(form->recording.RecordFlag, 0);
    EXPECT_TRUE(form->recorder().unsaved());
    EXPECT_TRUE(message().startsWith("Take not saved")) << message().toStdString();
    EXPECT_TRUE(message().contains("Read-only file system")) << message().toStdString();

    // Save As into a folder that can be written saves the same take.
    ASSERT_TRUE(control<DirList>("Dir1")->setPath(folder.path()));
    form->findChild<QAction*>("SaveAsmnu")->trigger();
    type(control<TextBox>("Text4"), "rescued");
    click("Command4");
    // Saving through Save As clears the unsaved state and the message.
    EXPECT_FALSE(form->recorder().unsaved());
    EXPECT_EQ(message(), "");
    expectTrack(file("rescued.mid"), {{0, {144, 64, 80}}});
}

TEST_F(TakeNames, AtCloseATakeTheFolderRefusesGoesToTheHomeFolder) {
    const QString locked = folder.filePath("locked");
    corvala::test_support::SmallMount readOnly(QFile::encodeName(locked).toStdString(),
                                               "ro,size=16k");
    if (!readOnly.mounted()) GTEST_SKIP() << readOnly.skipReason();
    ASSERT_TRUE(control<DirList>("Dir1")->setPath(locked));
    QTemporaryDir home;
    // HOME points to a temporary folder until after close, so the fallback save lands where the
    // test can read it.
    const QByteArray savedHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home.path()));

    click("Command1");
    play({{144, 67, 60}});
    // Closing while the take cannot be written to the read-only folder saves it as Untitled.mid in
    // HOME.
    form->close();
    qputenv("HOME", savedHome);
    expectTrack(home.filePath("Untitled.mid"), {{0, {144, 67, 60}}});
}

TEST_F(TakeNames, ATakeAFullDiskRefusesIsSavedBeforeTheNextOne) {
    const QString small = folder.filePath("small");
    corvala::test_support::SmallMount tiny(QFile::encodeName(small).toStdString(), "size=8k");
    if (!tiny.mounted()) GTEST_SKIP() << tiny.skipReason();
    const std::string filler = QFile::encodeName(small + "/filler").toStdString();
    {
        std::ofstream out(filler, std::ios::binary);
        const std::string block(1024, 'f');
        // Up to 64 KiB of filler; the loop stops once the stream fails, which happens when the 8k
        // mount is full.
        for (int i = 0; i < 64 && out; ++i)
            out << block;
    }
    ASSERT_TRUE(control<DirList>("Dir1")->setPath(small));

    click("Command1");
    play({{144, 65, 70}, {144, 65, 0}});
    click("Command1");
    // The take stays unsaved, and the message carries "No space left".
    EXPECT_TRUE(form->recorder().unsaved());
    EXPECT_TRUE(message().contains("No space left")) << message().toStdString();
    EXPECT_EQ(QDir(small).entryList(QDir::Files | QDir::Hidden), QStringList{"filler"})
        << "no partial file, no temporary file";

    // Record again: the kept take must be saved first, and still cannot be.
    click("Command1");
    // Record refuses to start while a kept take cannot be saved first.
    EXPECT_EQ(form->recording.RecordFlag, 0);
    EXPECT_TRUE(form->recorder().unsaved());

    // With room again, the next Record saves the kept take, then records.
    std::filesystem::remove(filler);
    // With the filler gone, the press saves the kept take and then starts a new recording.
    click("Command1");
    EXPECT_EQ(form->recording.RecordFlag, 1);
    EXPECT_FALSE(form->recorder().unsaved());
    expectTrack(small + "/Untitled.mid", {{0, {144, 65, 70}}, {0, {144, 65, 0}}});
}

TEST_F(TakeNames, ASaveRemovesOnlyTheTemporaryFilesAnInterruptedSaveLeft) {
    putFile(".corvala-123456.tmp", "half a take");
    putFile(".corvala-notmine.tmp", "x");
    putFile("keep.tmp", "x");
    click("Command1");
    click("Command1");
    QStringList left = files();
    left.sort();
    // Only .corvala-123456.tmp was removed; the name with letters after the dash and keep.tmp stay
    // beside the new take.
    EXPECT_EQ(left, (QStringList{".corvala-notmine.tmp", "Untitled.mid", "keep.tmp"}));
}

// Any signal that ends a program run from a terminal, while recording: the take is written as Stop
// would write it and the program ends. The child is this test program, run again with
// CORVALA_SIGNAL_CHILD naming the folder to record in.
class SignalChild : public TakeNames {
  protected:
    void SetUp() override {
        // The child runs only when the parent set CORVALA_SIGNAL_CHILD; in an ordinary run the
        // test is skipped.
        childFolder = std::getenv("CORVALA_SIGNAL_CHILD");
        if (!childFolder) GTEST_SKIP() << "runs only as the child of TakeOnSignal";
        // Start in the folder, as the program starts in the folder it is run from.
        QDir::setCurrent(QString::fromLocal8Bit(childFolder));
        TakeNames::SetUp();
    }
    const char* childFolder = nullptr;
};

TEST_F(SignalChild, RecordsUntilASignal) {
    ASSERT_TRUE(control<DirList>("Dir1")->setPath(QString::fromLocal8Bit(childFolder)));
    // The handler calls exitNow on the form when one of the ending signals arrives while exec
    // runs.
    corvala::shell::TerminationSignals termination([this] { form->exitNow(); });
    click("Command1");
    const int64_t base = corvala::live::steadyMs() - 1000;
    playAt(base, {{0, {144, 60, 100}}, {250, {144, 60, 0}}});
    // The parent waits for this line before signalling, so the take already holds both notes.
    std::printf("recording\n");
    std::fflush(stdout);
    app().exec();
    // _Exit ends at once, without destructors or gtest's own result, so the exit code alone tells
    // the parent whether RecordFlag went back to 0.
    std::_Exit(form->recording.RecordFlag == 0 ? 0 : 3);
}

class TakeOnSignal : public ::testing::TestWithParam<int> {};

TEST_P(TakeOnSignal, IsWrittenAndTheProgramEnds) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A leftover temporary file that the child must remove when it starts.
    std::ofstream(QFile::encodeName(dir.filePath(".corvala-42.tmp")).constData()) << "leftover";
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("CORVALA_SIGNAL_CHILD", dir.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(env);
    // /proc/self/exe is this test program; the filter runs only the child test.
    child.start("/proc/self/exe", {"--gtest_filter=SignalChild.RecordsUntilASignal"});
    ASSERT_TRUE(child.waitForStarted(10000));
    QByteArray out;
    while (!out.contains("recording\n") && child.waitForReadyRead(20000))
        out += child.readAllStandardOutput();
    ASSERT_TRUE(out.contains("recording\n")) << out.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath(".corvala-42.tmp"))) << "removed at start-up";

    ::kill(static_cast<pid_t>(child.processId()), GetParam());
    ASSERT_TRUE(child.waitForFinished(20000));
    // A normal exit with code 0 shows the handler ended the program rather than the signal killing
    // it.
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();

    const ReadBack r = readWithMido(dir.filePath("Untitled.mid"));
    const auto track = r.track(1);
    ASSERT_EQ(track.size(), 2u);
    EXPECT_EQ(track[0].bytes, (Bytes{144, 60, 100}));
    EXPECT_EQ(track[1].bytes, (Bytes{144, 60, 0}));
    // The release lands 250 ms after the note-on, within one tick.
    EXPECT_NEAR(r.ms(track[1].tick), 250, r.ms(1));
}

// sigabbrev_np gives the signal's short name, so the instances are named INT, QUIT, TERM and HUP.
INSTANTIATE_TEST_SUITE_P(EndingSignals, TakeOnSignal,
                         ::testing::Values(SIGINT, SIGQUIT, SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

} // namespace
