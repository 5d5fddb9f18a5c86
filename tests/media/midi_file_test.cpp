// The MIDI file component: recording a take, saving it as a Standard MIDI
// File that python3-mido reads back, atomic writing, and reading tracks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/midi.h"
#include "engine/media/midi_file.h"

namespace corvala::media {
namespace {

namespace fs = std::filesystem;

// Prints a MIDI file as mido reads it: a header line, then one line per
// message: track, absolute tick, and the message's bytes or "meta <type>".
constexpr const char* kMidoDump = R"(
import sys, mido
f = mido.MidiFile(sys.argv[1])
print('header', f.type, f.ticks_per_beat, len(f.tracks))
for i, track in enumerate(f.tracks):
    tick = 0
    for msg in track:
        tick += msg.time
        if msg.is_meta:
            print(i, tick, 'meta', msg.type, getattr(msg, 'tempo', ''))
        else:
            print(i, tick, *msg.bytes())
)";

// One non-header line of the dump: the track index, the tick built by adding mido's delta times
// from the track's start, and the rest of the line with trailing spaces removed.
struct MidoMessage {
    int track;
    long tick;
    std::string text; // "144 60 100" or "meta set_tempo 500000"
};

struct MidoFile {
    std::string header; // "<type> <ticks per beat> <tracks>"
    std::vector<MidoMessage> messages;

    // Keeps the messages of track n in their printed order; a track mido did not list gives an
    // empty vector, so callers check emptiness or size before indexing.
    std::vector<MidoMessage> track(int n) const {
        std::vector<MidoMessage> out;
        for (const auto& m : messages)
            if (m.track == n) out.push_back(m);
        return out;
    }
};

// Each test gets its own temporary folder holding dump.py and a fresh MidiFile set to 120 bpm and
// 480 ticks per beat. At those values one beat is 500 ms, so one millisecond is 0.96 tick, the
// factor the expectations below use.
class MidiFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/corvala_midi_file_XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        dir_ = pattern;
        // The script sits in the same folder as the saved files, which is why filesInDir leaves
        // dump.py out.
        std::ofstream(dir_ / "dump.py") << kMidoDump;
        // Configure, as start-up does.
        file_.setTempo(120);
        file_.setTimeDivision(480);
    }
    void TearDown() override { fs::remove_all(dir_); }

    void append(int16_t message, int16_t data1, int16_t data2, double deltaMs) {
        file_.append({message, data1, data2}, deltaMs);
    }
    // Selects track 1 and starts an empty take there; mido then reports the take as its second
    // track, after the conductor track 0.
    void beginTrack() {
        file_.setTrack(1);
        file_.beginTrack();
    }
    void save(const fs::path& path) {
        file_.setFilePath(path.string());
        file_.save();
    }

    // Runs the dump with stderr merged into stdout, so a Python error shows in the exit-status
    // failure message. Each output line is split into its first word, then either the rest of the
    // header or a tick and the message text.
    MidoFile readWithMido(const fs::path& path) {
        const std::string command =
            "/usr/bin/python3 " + (dir_ / "dump.py").string() + " " + path.string() + " 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        std::string output;
        char buffer[4096];
        while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
            output.append(buffer, n);
        EXPECT_EQ(0, pclose(pipe)) << output;
        MidoFile result;
        std::istringstream lines(output);
        std::string line;
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            std::string first;
            fields >> first;
            if (first == "header") {
                // std::ws skips the space after the first word, so the header reads "1 480 2" with
                // no leading space.
                std::getline(fields >> std::ws, result.header);
                continue;
            }
            MidoMessage m{std::stoi(first), 0, {}};
            fields >> m.tick;
            std::getline(fields >> std::ws, m.text);
            // A meta line without a tempo ends in a space from printing the empty string, as in
            // "meta end_of_track "; stripping it lets tests compare exact text.
            while (!m.text.empty() && m.text.back() == ' ')
                m.text.pop_back();
            result.messages.push_back(m);
        }
        return result;
    }

    // Sorted names of everything but dump.py, so tests can show that no temporary file outlived a
    // save, whatever order the directory lists them in.
    std::vector<std::string> filesInDir() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_))
            if (entry.path().filename() != "dump.py") names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    static std::string contents(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path dir_;
    MidiFile file_;
};

struct Recorded {
    int16_t message, data1, data2;
    double deltaMs;
    const char* inFile; // bytes as mido reports them; nullptr when not written
};

TEST_F(MidiFileTest, SavedRecordingReadsBackWithMidoOnTheInputClock) {
    // The first ten entries check which events reach the file. A skipped event's delta still
    // counts, so the next written one lands at the sum: the second note arrives at 5 + 7 + 3 = 15
    // ms, 14.4 ticks, so about tick 14.
    std::vector<Recorded> take = {
        {midi::kNoteOn, 60, 100, 5, "144 60 100"},
        {midi::kSysEx, 0, 0, 7, nullptr}, // not a channel message: skipped, its time carries
        {midi::kNoteOn | 1, 62, 100, 3, "145 62 100"},
        {midi::kNoteOn, 64, 200, 10, nullptr},             // velocity above 127
        {midi::kNoteOn, -1, 10, 2, nullptr},               // negative note
        {midi::kMaxData, 1, 1, 1, nullptr},                // status below 128
        {midi::kProgramChange, 25, 999, 1, "192 25"},      // program change has no second data byte
        {midi::kChannelPressure | 3, 50, -5, 4, "211 50"}, // nor has channel pressure
        {midi::kNoteOff, 60, 0, 1000, "128 60 0"},
        {midi::kPitchBend, 0, 64, 333, "224 0 64"},
    };
    // A run of 1 ms steps: 0.96 ticks each, so rounding every delta would drift.
    for (int16_t i = 0; i < 100; ++i)
        take.push_back({midi::kControlChange, 1, i, 1, nullptr});

    beginTrack();
    for (const Recorded& r : take)
        append(r.message, r.data1, r.data2, r.deltaMs);
    const fs::path path = dir_ / "take.mid";
    save(path);

    const MidoFile mido = readWithMido(path);
    EXPECT_EQ("1 480 2", mido.header);
    const auto conductor = mido.track(0);
    ASSERT_FALSE(conductor.empty());
    EXPECT_EQ(0, conductor[0].tick);
    EXPECT_EQ("meta set_tempo 500000", conductor[0].text);

    const auto recorded = mido.track(1);
    size_t next = 0;
    double arrivalMs = 0;
    // arrivalMs sums every delta, written or not, while next advances through mido's track 1 only
    // for events that must appear.
    for (size_t i = 0; i < take.size(); ++i) {
        arrivalMs += take[i].deltaMs;
        // Entries from index 10 on are the run of control changes, written as status 176 with
        // controller 1 and their own value.
        const bool run = i >= 10;
        if (!run && take[i].inFile == nullptr) continue;
        SCOPED_TRACE("recorded event " + std::to_string(i));
        ASSERT_LT(next, recorded.size());
        const std::string expected =
            run ? "176 1 " + std::to_string(take[i].data2) : std::string(take[i].inFile);
        EXPECT_EQ(expected, recorded[next].text);
        // The half-tick tolerance holds only if ticks come from the absolute arrival time:
        // rounding each 1 ms step of 0.96 tick up to 1 would leave the last control change 4 ticks
        // late after 100 steps.
        EXPECT_NEAR(arrivalMs * 0.96, recorded[next].tick, 0.5);
        ++next;
    }
    ASSERT_EQ(next + 1, recorded.size());
    EXPECT_EQ("meta end_of_track", recorded.back().text);
    EXPECT_EQ(std::vector<std::string>{"take.mid"}, filesInDir());
}

TEST_F(MidiFileTest, EventsAreKeptAsGivenAndReadBackByIndex) {
    beginTrack();
    append(midi::kNoteOn, 60, 100, 12);
    // append stores values without checking them; only saving decides what a file can hold.
    append(midi::kSysEx, 300, -2, 0); // kept although no file could hold it
    append(midi::kNoteOff, 60, 0, 2.0e9);
    EXPECT_EQ(3, file_.EventCount());

    file_.setEventIndex(2);
    EXPECT_EQ(midi::kSysEx, file_.Message());
    EXPECT_EQ(300, file_.Data1());
    EXPECT_EQ(-2, file_.Data2());
    EXPECT_EQ(0, file_.DeltaTime());
    file_.setEventIndex(1);
    EXPECT_EQ(midi::kNoteOn, file_.Message());
    EXPECT_EQ(60, file_.Data1());
    EXPECT_EQ(100, file_.Data2());
    EXPECT_EQ(12, file_.DeltaTime());
    file_.setEventIndex(3);
    // 2.0e9 ms is still below the int32 maximum of 2147483647, so DeltaTime returns it.
    EXPECT_EQ(2000000000, file_.DeltaTime());

    for (int16_t bad : {0, 4, -1})
        EXPECT_THROW(file_.setEventIndex(bad), Error) << bad;
    file_.setTrack(7);
    EXPECT_EQ(0, file_.EventCount());
    EXPECT_THROW(file_.setEventIndex(1), Error);
    EXPECT_THROW(file_.setTrack(-1), Error);
    // Non-finite deltas are refused when set, while 3.0e9 is taken and refused only when read
    // back.
    EXPECT_THROW(file_.setDeltaTime(NAN), Error);
    EXPECT_THROW(file_.setDeltaTime(INFINITY), Error);
    file_.setDeltaTime(3.0e9); // fits a double, not the 32-bit read
    EXPECT_THROW(file_.DeltaTime(), Error);
}

TEST_F(MidiFileTest, EachRecordingIsANewTake) {
    beginTrack();
    append(midi::kNoteOn, 60, 100, 0);
    append(midi::kNoteOff, 60, 0, 500);
    save(dir_ / "first.mid");

    // beginTrack clears the earlier take from track 1 even after it was saved.
    beginTrack();
    EXPECT_EQ(0, file_.EventCount());
    // 250 ms × 0.96 gives tick 240, the tick expected in second.mid.
    append(midi::kNoteOn, 72, 90, 250);
    save(dir_ / "second.mid");
    // The same name again replaces the file.
    beginTrack();
    // Saving an untouched take over first.mid replaces the two earlier notes.
    save(dir_ / "first.mid");

    auto channelMessages = [&](const char* name) {
        std::vector<std::string> out;
        for (const auto& m : readWithMido(dir_ / name).track(1))
            if (m.text.rfind("meta", 0) != 0) out.push_back(std::to_string(m.tick) + ": " + m.text);
        return out;
    };
    EXPECT_EQ(std::vector<std::string>{"240: 144 72 90"}, channelMessages("second.mid"));
    // An empty take still gives a file with the conductor and an empty track 1.
    EXPECT_EQ(std::vector<std::string>{}, channelMessages("first.mid"));
    EXPECT_EQ("1 480 2", readWithMido(dir_ / "first.mid").header);
    EXPECT_EQ((std::vector<std::string>{"first.mid", "second.mid"}), filesInDir());
}

// As the steps below show, 11 opens the save, 5 writes the tracks, 2 commits under the final name,
// and 0 discards whatever a failed save left.
TEST_F(MidiFileTest, FailedSaveKeepsTheEarlierFileAndLeavesNoTemporaryFile) {
    beginTrack();
    append(midi::kNoteOn, 60, 100, 10);
    const fs::path path = dir_ / "song.mid";
    save(path);
    // Kept to show that the later failed saves leave the earlier song.mid unchanged byte for byte.
    const std::string earlier = contents(path);

    // A folder that does not exist fails at once.
    file_.setFilePath((dir_ / "missing" / "song.mid").string());
    // Opening for writing already checks the folder, so 11 itself throws, and its message must
    // name the path.
    try {
        file_.setAction(11);
        ADD_FAILURE() << "no error";
    } catch (const Error& error) {
        EXPECT_NE(std::string(error.what()).find("missing/song.mid"), std::string::npos)
            << error.what();
    }

    // A pause too long for a file fails while writing, after the temporary
    // file was made.
    append(midi::kNoteOff, 60, 0, 1.0e9);
    file_.setFilePath(path.string());
    file_.setAction(11);
    // After 5 fails, 2 finds nothing open to commit, and 0 still removes the temporary file so
    // only song.mid stays.
    EXPECT_THROW(file_.setAction(5), Error);
    EXPECT_THROW(file_.setAction(2), Error); // nothing left to close
    file_.setAction(0);
    EXPECT_EQ(earlier, contents(path));
    EXPECT_EQ(std::vector<std::string>{"song.mid"}, filesInDir());

    // A target that is a folder fails at the rename.
    beginTrack();
    // A directory at the target name lets opening and writing succeed but makes the final rename
    // fail, and the directory survives it.
    fs::create_directory(dir_ / "folder.mid");
    file_.setFilePath((dir_ / "folder.mid").string());
    file_.setAction(11);
    file_.setAction(5);
    EXPECT_THROW(file_.setAction(2), Error);
    file_.setAction(0);
    EXPECT_TRUE(fs::is_directory(dir_ / "folder.mid"));
    EXPECT_EQ((std::vector<std::string>{"folder.mid", "song.mid"}), filesInDir());
}

TEST_F(MidiFileTest, ActionsOutOfOrderOrUnknownAreRefused) {
    EXPECT_THROW(file_.setAction(5), Error);
    EXPECT_THROW(file_.setAction(2), Error);
    // In a fresh MidiFile 5 and 2 refuse before 11, and 11 refuses before a file path is set.
    EXPECT_THROW(file_.setAction(11), Error); // no FilePath yet
    for (int16_t code : {1, 3, 7, 12, -1})
        EXPECT_THROW(file_.setAction(code), Error) << code;
    // 11 then 2 would commit an empty file: refused, and nothing is left.
    file_.setFilePath((dir_ / "x.mid").string());
    // No 0 follows the refused 2 here, yet the folder stays empty.
    file_.setAction(11);
    EXPECT_THROW(file_.setAction(2), Error);
    EXPECT_EQ(std::vector<std::string>{}, filesInDir());
}

// The Action codes are the named operations: a take made and saved through
// codes 9, 6 and 11, 5, 2, 0 gives the same file as through the names.
TEST_F(MidiFileTest, ActionCodesRunTheNamedOperations) {
    beginTrack();
    append(midi::kNoteOn, 60, 100, 5);
    append(midi::kNoteOff, 60, 0, 250);
    save(dir_ / "named.mid");

    // Code 9 starts an empty take on the selected track as beginTrack does, so setTrack has to
    // come first.
    file_.setTrack(1);
    file_.setAction(9);
    EXPECT_EQ(0, file_.EventCount());
    const Recorded take[] = {{midi::kNoteOn, 60, 100, 5, nullptr},
                             {midi::kNoteOff, 60, 0, 250, nullptr}};
    for (const Recorded& r : take) {
        file_.setMessage(r.message);
        file_.setData1(r.data1);
        file_.setData2(r.data2);
        file_.setDeltaTime(r.deltaMs);
        file_.setAction(6);
    }
    EXPECT_EQ(2, file_.EventCount());
    file_.setFilePath((dir_ / "coded.mid").string());
    for (int16_t code : {11, 5, 2, 0})
        file_.setAction(code);

    // Byte-for-byte equal files show the codes run the same steps as beginTrack, append and save.
    EXPECT_EQ(contents(dir_ / "named.mid"), contents(dir_ / "coded.mid"));
    EXPECT_EQ((std::vector<std::string>{"coded.mid", "named.mid"}), filesInDir());
}

// Out of order, the named steps refuse as their codes do.
TEST_F(MidiFileTest, NamedSaveStepsOutOfOrderAreRefused) {
    EXPECT_THROW(file_.save(), Error); // no FilePath yet
    EXPECT_THROW(file_.writeTracks(), Error);
    EXPECT_THROW(file_.finishSave(), Error);
    file_.setFilePath((dir_ / "x.mid").string());
    file_.openForWriting();
    EXPECT_THROW(file_.finishSave(), Error); // not written yet
    file_.openForWriting();
    file_.writeTracks();
    file_.abandonSave();
    EXPECT_THROW(file_.finishSave(), Error); // abandoned
    EXPECT_EQ(std::vector<std::string>{}, filesInDir());
}

TEST_F(MidiFileTest, SavingFollowsTempoAndTimeDivision) {
    // At 60 bpm a beat is 1000 ms, so with 96 ticks per beat the first note lands on tick 96, and
    // the 250 ms after it adds 24 ticks, reaching 120.
    file_.setTempo(60);
    file_.setTimeDivision(96);
    beginTrack();
    append(midi::kNoteOn, 60, 100, 1000); // one beat at 60 bpm
    append(midi::kNoteOff, 60, 0, 250);
    save(dir_ / "slow.mid");
    const MidoFile mido = readWithMido(dir_ / "slow.mid");
    EXPECT_EQ("1 96 2", mido.header);
    EXPECT_EQ("meta set_tempo 1000000", mido.track(0).at(0).text);
    const auto recorded = mido.track(1);
    ASSERT_EQ(3u, recorded.size());
    EXPECT_EQ(96, recorded[0].tick);
    EXPECT_EQ(120, recorded[1].tick);

    // Values a file cannot carry are refused when writing, leaving no file.
    const std::vector<std::pair<int16_t, int16_t>> bad = {{0, 480}, {3, 480}, {120, 0}, {-1, 96}};
    for (const auto& [tempo, division] : bad) {
        SCOPED_TRACE(std::to_string(tempo) + " bpm, " + std::to_string(division));
        file_.setTempo(tempo);
        file_.setTimeDivision(division);
        file_.setFilePath((dir_ / "bad.mid").string());
        file_.setAction(11);
        // Tempo and division are checked at 5, not when set; 0 then drops the temporary file,
        // leaving only slow.mid.
        EXPECT_THROW(file_.setAction(5), Error);
        file_.setAction(0);
    }
    EXPECT_EQ(std::vector<std::string>{"slow.mid"}, filesInDir());
}

struct LoadedEvent {
    int16_t message, data1, data2;
    int32_t deltaMs;
};

void expectTrack(MidiFile& file, int16_t track, const std::vector<LoadedEvent>& expected) {
    file.setTrack(track);
    ASSERT_EQ(static_cast<int32_t>(expected.size()), file.EventCount());
    for (size_t j = 0; j < expected.size(); ++j) {
        SCOPED_TRACE("track " + std::to_string(track) + " event " + std::to_string(j + 1));
        file.setEventIndex(static_cast<int32_t>(j + 1));
        EXPECT_EQ(expected[j].message, file.Message());
        EXPECT_EQ(expected[j].data1, file.Data1());
        EXPECT_EQ(expected[j].data2, file.Data2());
        EXPECT_EQ(expected[j].deltaMs, file.DeltaTime());
    }
}

// mido's file (tests/data/make_mido_fixture.py): 240 ticks per quarter,
// 120 bpm for the first 480 ticks, then 60 bpm.
TEST_F(MidiFileTest, LoadTurnsTicksIntoMillisecondsThroughTheTempoMap) {
    file_.Load(std::string(CORVALA_TEST_DATA) + "/mido_running_status.mid");
    constexpr int16_t kMeta = kSmfMeta, kTrackName = 0x03;
    // Meta events carry kSmfMeta as status and the meta type in Data1; the second tempo falls 480
    // ticks in, two beats at 120 bpm, so 1000 ms.
    expectTrack(file_, 0,
                {{kMeta, kMetaTempo, 0, 0},
                 {kMeta, kTrackName, 0, 0},
                 {kMeta, kMetaTempo, 0, 1000},
                 {kMeta, kMetaEndOfTrack, 0, 0}});
    // At 240 ticks per quarter, 120 ticks at 120 bpm are 250 ms; after the change to 60 bpm, the
    // 2000 ms before the control change are 480 ticks. Events sharing a tick read back with delta
    // 0.
    expectTrack(file_, 1,
                {{midi::kProgramChange | 1, 30, 0, 0},
                 {midi::kNoteOn | 1, 60, 100, 0},
                 {midi::kNoteOn | 1, 64, 90, 250},
                 {midi::kNoteOn | 1, 67, 80, 250},
                 {midi::kSysEx, 0, 0, 0},
                 {midi::kNoteOn | 1, 60, 0, 500},
                 {midi::kNoteOn | 1, 64, 0, 0},
                 {midi::kNoteOn | 1, 67, 0, 0},
                 {midi::kControlChange | 1, midi::kChannelVolume, 127, 2000},
                 {kMeta, kMetaEndOfTrack, 0, 0}});
    // Load leaves Tempo and TimeDivision at the values set before, not the file's 240 ticks per
    // quarter.
    EXPECT_EQ(120, file_.Tempo());
    EXPECT_EQ(480, file_.TimeDivision());
}

TEST_F(MidiFileTest, SavedTakeLoadsBackWithinAMillisecond) {
    beginTrack();
    const std::vector<double> deltas = {3, 1, 1, 17, 250, 1, 999, 4};
    for (size_t i = 0; i < deltas.size(); ++i)
        append(midi::kNoteOn, static_cast<int16_t>(40 + i), 64, deltas[i]);
    const fs::path path = dir_ / "again.mid";
    save(path);

    MidiFile loaded;
    loaded.Load(path.string());
    loaded.setTrack(1);
    ASSERT_EQ(static_cast<int32_t>(deltas.size()) + 1, loaded.EventCount()); // + end of track
    double given = 0, read = 0;
    for (size_t j = 0; j < deltas.size(); ++j) {
        loaded.setEventIndex(static_cast<int32_t>(j + 1));
        given += deltas[j];
        read += loaded.DeltaTime();
        EXPECT_EQ(40 + static_cast<int>(j), loaded.Data1());
        // Running sums are compared, since each read delta is whole milliseconds rebuilt from
        // ticks and may differ from its given delta by rounding.
        EXPECT_NEAR(given, read, 1.0) << "event " << j + 1;
    }
}

TEST_F(MidiFileTest, FailedLoadNamesThePathAndKeepsTheTracks) {
    beginTrack();
    append(midi::kNoteOn, 60, 100, 5);
    const fs::path bad = dir_ / "bad.mid";
    // The header chunk announces six bytes of data, but only one follows.
    std::ofstream(bad, std::ios::binary).write("MThd\0\0\0\6\0", 9); // header cut short
    for (const fs::path& path : {bad, dir_ / "absent.mid", dir_}) {
        try {
            file_.Load(path.string());
            ADD_FAILURE() << "no error for " << path;
        } catch (const Error& error) {
            EXPECT_NE(std::string(error.what()).find(path.string()), std::string::npos)
                << error.what();
        }
    }
    // Track 1 still holds the one appended event: a failed Load keeps the tracks it had.
    file_.setTrack(1);
    EXPECT_EQ(1, file_.EventCount());
}

} // namespace
} // namespace corvala::media
