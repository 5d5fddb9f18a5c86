// The sound-file player against in-memory output devices, with files written
// by python3-mido, an independent writer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/error.h"
#include "core/midi.h"
#include "core/steady_ms.h"
#include "engine/media/file_player.h"
#include "engine/media/smf_file_io.h"
#include "support/eventually.h"
#include "support/memory_backend.h"

namespace corvala::media {
namespace {

using Bytes = std::vector<uint8_t>;
using corvala::testing::eventually;
namespace fs = std::filesystem;

// Each file holds events on the channels and times that the tests below expect.
const char* const kFixtureScript = R"py(
import os, sys
import mido
M, Meta = mido.Message, mido.MetaMessage
out = sys.argv[1]

# Format 1, 96 ticks per quarter: 120 bpm, then 240 bpm from tick 96 (500 ms).
f = mido.MidiFile(type=1, ticks_per_beat=96)
f.tracks.append(mido.MidiTrack([
    Meta('set_tempo', tempo=500000, time=0),
    Meta('set_tempo', tempo=250000, time=96),
]))
f.tracks.append(mido.MidiTrack([
    M('program_change', channel=0, program=25, time=0),
    M('note_on', channel=0, note=60, velocity=100, time=0),
    M('note_on', channel=0, note=60, velocity=0, time=48),
    Meta('text', text='verse', time=48),
    M('note_on', channel=0, note=62, velocity=90, time=48),
    M('note_off', channel=0, note=62, velocity=0, time=48),
]))
f.tracks.append(mido.MidiTrack([
    M('note_on', channel=1, note=40, velocity=80, time=24),
    M('sysex', data=[0x7E, 0x7F, 0x09, 0x01], time=72),
    M('note_on', channel=1, note=40, velocity=0, time=24),
    M('control_change', channel=1, control=7, value=100, time=72),
]))
f.save(os.path.join(out, 'tempo_change.mid'))

# Format 0; mido writes running status for repeated status bytes.
f = mido.MidiFile(type=0, ticks_per_beat=480)
f.tracks.append(mido.MidiTrack([
    M('note_on', channel=2, note=50, velocity=70, time=0),
    M('note_on', channel=2, note=55, velocity=71, time=0),
    M('note_on', channel=2, note=50, velocity=0, time=24),
    M('pitchwheel', channel=5, pitch=100, time=0),
    M('pitchwheel', channel=5, pitch=-100, time=24),
    M('note_on', channel=2, note=55, velocity=0, time=0),
]))
f.save(os.path.join(out, 'format0.mid'))

# Notes that sound for ten minutes after one short note.
f = mido.MidiFile(type=1, ticks_per_beat=480)
f.tracks.append(mido.MidiTrack([
    M('note_on', channel=0, note=60, velocity=100, time=0),
    M('note_on', channel=0, note=67, velocity=100, time=0),
    M('note_off', channel=0, note=67, velocity=0, time=0),
    M('note_on', channel=0, note=60, velocity=0, time=1200 * 480),
]))
f.tracks.append(mido.MidiTrack([
    M('note_on', channel=2, note=64, velocity=100, time=0),
    M('note_on', channel=2, note=64, velocity=0, time=1200 * 480),
]))
f.save(os.path.join(out, 'long_notes.mid'))
)py";

// The output the player is given by default; Other Out is the second device, used when a test
// switches outputs.
const std::string kDevice = "Test Out";

// A memory backend that counts the output connections open at the moment.
class CountingBackend : public live::MemoryBackend {
  public:
    // opened counts every call over the backend's life; openNow rises and falls with each Counted
    // wrapper, so it counts the connections alive at the moment.
    std::unique_ptr<live::OutputConnection> openOutput(const std::string& name) override {
        ++opened;
        // The count is shared, so a wrapper still holds it when it is destroyed, whichever of
        // backend and wrapper goes first.
        return std::make_unique<Counted>(MemoryBackend::openOutput(name), openNow);
    }
    int opened = 0;
    std::shared_ptr<int> openNow = std::make_shared<int>(0);

  private:
    // Passes each call through unchanged to the memory backend's connection; only its lifetime is
    // counted.
    class Counted : public live::OutputConnection {
      public:
        Counted(std::unique_ptr<live::OutputConnection> inner, std::shared_ptr<int> count)
            : inner_(std::move(inner)), count_(std::move(count)) {
            ++*count_;
        }
        ~Counted() override { --*count_; }
        void post(const uint8_t* bytes, size_t length, Clock::time_point when) override {
            inner_->post(bytes, length, when);
        }
        void dropQueued() override { inner_->dropQueued(); }
        void flush() override { inner_->flush(); }

      private:
        std::unique_ptr<live::OutputConnection> inner_;
        std::shared_ptr<int> count_;
    };
};

class FilePlayerTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        std::string pattern = (fs::temp_directory_path() / "file_player_test.XXXXXX").string();
        // mkdtemp replaces the trailing XXXXXX in the string's own buffer and returns null on
        // failure; folder_ then takes the filled-in name.
        ASSERT_NE(nullptr, mkdtemp(pattern.data()));
        folder_ = pattern;
        std::ofstream(folder_ / "fixtures.py") << kFixtureScript;
        // The script receives the folder as its only argument; single quotes keep a path with
        // spaces as one word, and a nonzero exit from python3 fails the suite's setup.
        const std::string command = "/usr/bin/python3 '" + (folder_ / "fixtures.py").string() +
                                    "' '" + folder_.string() + "'";
        ASSERT_EQ(0, std::system(command.c_str()));
    }
    // Also removes the files some tests write into the shared folder, such as text.mid and
    // large.mid.
    static void TearDownTestSuite() { fs::remove_all(folder_); }

    FilePlayerTest() {
        // Each test gets a fresh catalog and backend, so both outputs start with nothing sent.
        backend_.addOutput(kDevice);
        backend_.addOutput("Other Out");
    }

    static std::string path(const std::string& name) { return (folder_ / name).string(); }

    std::vector<live::MemoryBackend::Sent> sent(const std::string& device = kDevice) const {
        return backend_.sent(device);
    }

    // Waits until the device has received count messages; a generous limit
    // only keeps a failing test from hanging.
    bool waitForSent(size_t count) const {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (sent().size() < count) {
            if (std::chrono::steady_clock::now() > limit) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    bool waitForEnd() const {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Polls every 2 ms until playing() turns false, giving up after 20 s.
        while (player_.playing()) {
            if (std::chrono::steady_clock::now() > limit) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    // Drops each message's arrival time, for tests that check only contents and order.
    static std::vector<Bytes> bytesOf(const std::vector<live::MemoryBackend::Sent>& list) {
        std::vector<Bytes> bytes;
        for (const auto& s : list)
            bytes.push_back(s.bytes);
        return bytes;
    }

    static inline fs::path folder_;
    std::string deviceName_ = kDevice;
    // Member order matters: the backend lives in catalog_, so catalog_ comes first, and player_ is
    // declared last so it is destroyed first, while its device still exists.
    live::DeviceCatalog catalog_;
    CountingBackend& backend_ = catalog_.add(std::make_unique<CountingBackend>());
    // The lambda reads deviceName_ each time it is called, so a test that changes the name moves
    // the next PlayFile to that device.
    FilePlayer player_{catalog_, [this] { return deviceName_; }};
};

TEST_F(FilePlayerTest, PlaysAllTracksInTimeOrderFollowingTheTempoChange) {
    std::vector<SendTiming> timings;
    player_.setTimingObserver([&](const SendTiming& t) { timings.push_back(t); });
    // Taken before PlayFile, so each arrival time below is measured from the moment playback was
    // asked for.
    const int64_t before = live::steadyMs();
    player_.PlayFile(path("tempo_change.mid"));
    ASSERT_TRUE(waitForEnd());

    struct Expected {
        double ms;
        Bytes bytes;
    };
    // Ticks up to 96 last 500/96 ms each, later ones 250/96 ms.
    const std::vector<Expected> expected{
        {0, {midi::kProgramChange, 25}},
        {0, {midi::kNoteOn, 60, 100}},
        {125, {midi::kNoteOn | 1, 40, 80}},
        {250, {midi::kNoteOn, 60, 0}},
        {500, {midi::kSysEx, 0x7E, 0x7F, 0x09, 0x01, midi::kSysExEnd}}, // General MIDI on
        {562.5, {midi::kNoteOn | 1, 40, 0}},
        {625, {midi::kNoteOn, 62, 90}},
        {750, {midi::kNoteOff, 62, 0}},
        {750, {midi::kControlChange | 1, midi::kChannelVolume, 100}},
    };
    // Worked from the file: the channel-1 note-on at tick 24 is 24 × 500/96 = 125 ms, the note-on
    // at tick 144 is 500 + 48 × 250/96 = 625 ms, and the text meta event at tick 96 sends nothing,
    // leaving nine messages. A velocity-0 note-on stays a note-on, and at 750 ms the second
    // track's note-off comes before the third track's controller.
    const auto got = sent();
    ASSERT_EQ(expected.size(), got.size());
    ASSERT_EQ(expected.size(), timings.size());
    // Never early; late by at most a margin that a loaded machine under
    // sanitizers keeps, well below the 62.5 ms that a missed tempo change costs.
    constexpr double kLateMargin = 50;
    // Tick 120 at the first tempo would land at 120 × 500/96 = 625 ms instead of 562.5 ms, the
    // 62.5 ms gap.
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("event " + std::to_string(i));
        EXPECT_EQ(expected[i].bytes, got[i].bytes);
        // Playback starts one look-ahead after the file is ready.
        const double at = static_cast<double>(got[i].ms - before) -
                          static_cast<double>(FilePlayer::kLookAhead.count());
        // One millisecond of slack below covers arrival times counted in whole milliseconds.
        EXPECT_GE(at, expected[i].ms - 1);
        EXPECT_LE(at, expected[i].ms + kLateMargin);
        // The observer's scheduled time must match the tempo map exactly, unlike the arrival time.
        EXPECT_DOUBLE_EQ(expected[i].ms, timings[i].scheduledMs);
        // Handed over ahead of its instant, never earlier than the look-ahead.
        EXPECT_GE(timings[i].postedMs,
                  timings[i].scheduledMs - static_cast<double>(FilePlayer::kLookAhead.count()));
    }
}

TEST_F(FilePlayerTest, PlaysFormat0WithRunningStatus) {
    player_.PlayFile(path("format0.mid"));
    ASSERT_TRUE(waitForEnd());
    // Pitch 100 is 8192 + 100 = 0x2064: LSB 0x64, MSB 0x40.
    const std::vector<Bytes> expected{
        {midi::kNoteOn | 2, 50, 70},        {midi::kNoteOn | 2, 55, 71},
        {midi::kNoteOn | 2, 50, 0},         {midi::kPitchBend | 5, 0x64, 0x40},
        {midi::kPitchBend | 5, 0x1C, 0x3F}, {midi::kNoteOn | 2, 55, 0}};
    // The second bend works the same way: 8192 - 100 = 8092 = 63 × 128 + 28, so LSB 0x1C and MSB
    // 0x3F. The note-on statuses left out of the file by running status come back in full
    // three-byte messages.
    EXPECT_EQ(expected, bytesOf(sent()));
}

TEST_F(FilePlayerTest, StopReleasesSoundingNotesAndSendsNothingAfter) {
    player_.PlayFile(path("long_notes.mid"));
    // The four messages at tick 0 are all the file sends before its notes end ten minutes later.
    ASSERT_TRUE(waitForSent(4));
    EXPECT_TRUE(player_.playing());
    // The playback thread sleeps towards the note-offs ten minutes away; a
    // stop that waited them out would exceed the test's time limit.
    player_.StopPlayback();
    // The test requires playing() to be false as soon as StopPlayback returns.
    EXPECT_FALSE(player_.playing());

    // Note 67 has already ended, so only notes 60 and 64 are released; all-notes-off goes to
    // channels 0 and 2, the two the file played on, and to no other.
    const std::vector<Bytes> expected{
        // played
        {midi::kNoteOn, 60, 100},
        {midi::kNoteOn, 67, 100},
        {midi::kNoteOff, 67, 0},
        {midi::kNoteOn | 2, 64, 100},
        // releases
        {midi::kNoteOff, 60, 0},
        {midi::kNoteOff | 2, 64, 0},
        // all notes off
        {midi::kControlChange, midi::kAllNotesOff, 0},
        {midi::kControlChange | 2, midi::kAllNotesOff, 0},
    };
    EXPECT_EQ(expected, bytesOf(sent()));

    player_.StopPlayback();
    player_.ReleasePlayer();
    // The pause gives any message still queued time to arrive before the count is checked; the
    // second stop and the release must add nothing.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(expected.size(), sent().size());
}

// Messages are handed to the output ahead of their instants; Stop drops those
// not yet due, so none of them sounds after it.
TEST_F(FilePlayerTest, StopDropsWhatWasHandedOverAheadOfItsInstant) {
    // Counted atomically because it is read here while the player reports through the observer.
    std::atomic<int> posted{0};
    player_.setTimingObserver([&](const SendTiming&) { posted.fetch_add(1); });
    player_.PlayFile(path("format0.mid"));
    ASSERT_TRUE(eventually([&] { return posted.load() > 0; }));
    player_.StopPlayback(); // well inside the look-ahead of the first instant
    // Waiting one look-ahead and more passes every instant the dropped messages were due at.
    std::this_thread::sleep_for(FilePlayer::kLookAhead + std::chrono::milliseconds(100));
    for (const Bytes& b : bytesOf(sent())) {
        // Short messages are padded with zeros so each one fills the three fields of a
        // midi::Message.
        const auto at = [&](size_t i) { return static_cast<int16_t>(i < b.size() ? b[i] : 0); };
        const midi::Message m{at(0), at(1), at(2)};
        EXPECT_FALSE(m.startsNote()) << "a note of the file sounded after Stop";
    }
}

TEST_F(FilePlayerTest, NewFileStopsThePreviousOneFirst) {
    player_.PlayFile(path("long_notes.mid"));
    ASSERT_TRUE(waitForSent(4));
    player_.PlayFile(path("format0.mid"));
    ASSERT_TRUE(waitForEnd());

    const auto got = bytesOf(sent());
    // Four played messages, then Stop's two releases and two all-notes-off, then the six of
    // format0.mid: got[4] is the first release, got[7] the last all-notes-off and got[8] the new
    // file's first note.
    ASSERT_EQ(4u + 4u + 6u, got.size());
    EXPECT_EQ((Bytes{midi::kNoteOff, 60, 0}), got[4]);
    EXPECT_EQ((Bytes{midi::kControlChange | 2, midi::kAllNotesOff, 0}), got[7]);
    EXPECT_EQ((Bytes{midi::kNoteOn | 2, 50, 70}), got[8]);
    // The second file reuses the connection opened for the first.
    EXPECT_EQ(1, backend_.opened);
}

TEST_F(FilePlayerTest, HoldsTheChosenDeviceUntilReleased) {
    player_.PlayFile(path("format0.mid"));
    player_.PlayFile(path("format0.mid"));
    EXPECT_EQ(1, backend_.opened) << "the held connection is reused";
    EXPECT_EQ(1, *backend_.openNow);

    player_.ReleasePlayer();
    EXPECT_EQ(0, *backend_.openNow);
    EXPECT_FALSE(player_.playing());

    // Another device chosen in the window: the player moves to it.
    player_.PlayFile(path("format0.mid"));
    deviceName_ = "Other Out";
    player_.PlayFile(path("format0.mid"));
    // Opens so far: the first, the reopening after ReleasePlayer and the switch to Other Out;
    // openNow stays at one, so the connection to Test Out was closed.
    EXPECT_EQ(3, backend_.opened);
    EXPECT_EQ(1, *backend_.openNow);
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(6u, sent("Other Out").size());
}

TEST_F(FilePlayerTest, DestructorStopsAndFreesTheDevice) {
    {
        // A second player on the same catalog, so its connection is counted by the same backend.
        FilePlayer player(catalog_, [] { return kDevice; });
        player.PlayFile(path("long_notes.mid"));
        ASSERT_TRUE(waitForSent(4));
        EXPECT_EQ(1, *backend_.openNow);
    }
    // Leaving the scope destroyed the player, which closed its connection.
    EXPECT_EQ(0, *backend_.openNow);
    const auto got = bytesOf(sent());
    ASSERT_FALSE(got.empty());
    EXPECT_EQ((Bytes{midi::kControlChange | 2, midi::kAllNotesOff, 0}), got.back())
        << "silenced before closing";
}

TEST_F(FilePlayerTest, UnknownDeviceThrowsAndPlaysNothing) {
    deviceName_ = "Gone";
    EXPECT_THROW(player_.PlayFile(path("format0.mid")), Error);
    EXPECT_FALSE(player_.playing());
    // The unknown name is found out before any connection is opened.
    EXPECT_EQ(0, backend_.opened);
}

TEST_F(FilePlayerTest, BadFilesThrowOneLineAndPlayNothing) {
    std::ofstream(path("text.mid")) << "not a MIDI file at all\n";
    std::ofstream(path("empty.mid"));
    {
        // A header that announces a track, and the track cut short.
        std::ifstream in(path("format0.mid"), std::ios::binary);
        std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // 26 bytes are the 14-byte header, the 8-byte track header whose length announces the
        // whole track, and only 4 bytes of its events.
        std::ofstream(path("truncated.mid"), std::ios::binary) << whole.substr(0, 26);
    }
    for (const std::string name : {"missing.mid", "text.mid", "empty.mid", "truncated.mid"}) {
        SCOPED_TRACE(name);
        try {
            player_.PlayFile(path(name));
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            const std::string message = e.what();
            // Each error must name the file's path and fit on one line.
            EXPECT_NE(std::string::npos, message.find(path(name))) << message;
            EXPECT_EQ(std::string::npos, message.find('\n')) << message;
        }
        EXPECT_FALSE(player_.playing());
    }
    EXPECT_TRUE(sent().empty());
    // A bad file fails before any device connection is opened.
    EXPECT_EQ(0, backend_.opened);
}

// A file of the largest size read (16 MiB, 5.6 million running-status
// notes one tick apart) is parsed on the playback thread: PlayFile returns
// long before the first message can go out, and the messages are the file's.
TEST_F(FilePlayerTest, ALargeFileIsLoadedOffTheCallersThread) {
    std::vector<uint8_t> track = {0x00, 0x90, 60, 100};
    // Each step adds three bytes (delta 1, note, velocity) with no status byte, relying on running
    // status; the loop stops while the 22 header bytes, the track and the 4-byte end-of-track
    // still fit in kMaxMidiFileBytes.
    while (track.size() + 3 + 4 <= kMaxMidiFileBytes - 22)
        track.insert(track.end(), {0x01, static_cast<uint8_t>(60 + track.size() % 12), 100});
    track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
    const auto n = static_cast<uint32_t>(track.size());
    // Header: MThd, length 6, format 0, one track and a division of 0x01E0, then MTrk with the
    // track's length as four big-endian bytes.
    std::vector<uint8_t> file = {'M',
                                 'T',
                                 'h',
                                 'd',
                                 0,
                                 0,
                                 0,
                                 6,
                                 0,
                                 0,
                                 0,
                                 1,
                                 0x01,
                                 0xE0,
                                 'M',
                                 'T',
                                 'r',
                                 'k',
                                 static_cast<uint8_t>(n >> 24),
                                 static_cast<uint8_t>(n >> 16),
                                 static_cast<uint8_t>(n >> 8),
                                 static_cast<uint8_t>(n)};
    file.insert(file.end(), track.begin(), track.end());
    ASSERT_LE(file.size(), kMaxMidiFileBytes);
    std::ofstream(path("large.mid"), std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));

    const auto start = std::chrono::steady_clock::now();
    player_.PlayFile(path("large.mid"));
    const auto returned = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(waitForSent(3));
    const auto firstSent = std::chrono::steady_clock::now() - start;
    // PlayFile must return in under half the time it takes the first message to arrive.
    EXPECT_LT(returned * 2, firstSent) << "PlayFile held its caller while the file was parsed";
    EXPECT_EQ(bytesOf(sent()).front(), (Bytes{0x90, 60, 100}));
    // The first appended note is made when the track holds 4 bytes, so it is 60 + 4 % 12 = 64.
    EXPECT_EQ(bytesOf(sent())[1], (Bytes{0x90, static_cast<uint8_t>(60 + 4 % 12), 100}));
    // Stops the file's long remainder so the test ends without playing it.
    player_.StopPlayback();
    EXPECT_FALSE(player_.playing());
}

} // namespace
} // namespace corvala::media
