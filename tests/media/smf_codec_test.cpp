// Reading and writing Standard MIDI Files as bytes, and the tempo map.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/midi.h"
#include "engine/media/smf_codec.h"
#include "engine/media/tempo_map.h"

namespace corvala::media {
namespace {

using Bytes = std::vector<uint8_t>;

// Appends b to a copy of a, so byte blocks can be built with chained + without changing the
// operands.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Builds a 14-byte MThd chunk with body length 6 and the three 16-bit fields in big-endian order,
// for example division 480 gives bytes 0x01 0xE0.
Bytes header(uint16_t format, uint16_t tracks, uint16_t division) {
    return {'M',
            'T',
            'h',
            'd',
            0,
            0,
            0,
            6,
            static_cast<uint8_t>(format >> 8),
            static_cast<uint8_t>(format),
            static_cast<uint8_t>(tracks >> 8),
            static_cast<uint8_t>(tracks),
            static_cast<uint8_t>(division >> 8),
            static_cast<uint8_t>(division)};
}

// Prefixes body with the four id characters and its size as a 32-bit big-endian length. The tests
// pass odd ids here to build unknown, misspelled or non-text chunks.
Bytes chunk(const char* id, const Bytes& body) {
    const auto n = static_cast<uint32_t>(body.size());
    Bytes out{static_cast<uint8_t>(id[0]),   static_cast<uint8_t>(id[1]),
              static_cast<uint8_t>(id[2]),   static_cast<uint8_t>(id[3]),
              static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16),
              static_cast<uint8_t>(n >> 8),  static_cast<uint8_t>(n)};
    return out + body;
}

Bytes track(const Bytes& body) {
    return chunk("MTrk", body);
}

// Raw End of Track as written in a track: delta 0, the meta status, the End of Track type and a
// zero length byte.
const Bytes kEndOfTrack{0x00, kSmfMeta, kMetaEndOfTrack, 0x00};
// Meta event types a writer may add.
constexpr uint8_t kMetaText = 0x01;
constexpr uint8_t kMetaTrackName = 0x03;
constexpr uint8_t kMetaSequencerSpecific = 0x7F;
// The payload of the SysEx message General MIDI System On, after its F0.
const Bytes kGmSystemOn{0x7E, 0x7F, 0x09, 0x01, midi::kSysExEnd};

// Channel message with one or two data bytes; d2 defaults to 0 so one-byte messages such as
// program change compare equal after reading.
SmfEvent channel(uint32_t delta, uint8_t status, uint8_t d1, uint8_t d2 = 0) {
    SmfEvent e;
    e.delta = delta;
    e.status = status;
    e.data1 = d1;
    e.data2 = d2;
    return e;
}

// Meta or SysEx event carried as bytes. SysEx events pass 0 as metaType, and the payload of a
// SysEx keeps its closing end byte.
SmfEvent withPayload(uint32_t delta, uint8_t status, uint8_t metaType, Bytes payload) {
    SmfEvent e;
    e.delta = delta;
    e.status = status;
    e.metaType = metaType;
    e.payload = std::move(payload);
    return e;
}

// Tempo meta with a 3-byte big-endian microseconds-per-quarter payload; bits above 24 are dropped
// by the casts.
SmfEvent tempo(uint32_t delta, uint32_t micros) {
    return withPayload(delta, kSmfMeta, kMetaTempo,
                       {static_cast<uint8_t>(micros >> 16), static_cast<uint8_t>(micros >> 8),
                        static_cast<uint8_t>(micros)});
}

// End of Track with an empty payload; delta can be nonzero, as in the round-trip test.
SmfEvent endOfTrack(uint32_t delta = 0) {
    return withPayload(delta, kSmfMeta, kMetaEndOfTrack, {});
}

// Compares events field by field so a failure names the event index. The ASSERT on the count only
// leaves this helper, not the calling test.
void expectSameEvents(const SmfTrack& expected, const SmfTrack& actual) {
    ASSERT_EQ(expected.events.size(), actual.events.size());
    for (size_t i = 0; i < expected.events.size(); ++i) {
        SCOPED_TRACE("event " + std::to_string(i));
        const SmfEvent& e = expected.events[i];
        const SmfEvent& a = actual.events[i];
        EXPECT_EQ(e.delta, a.delta);
        EXPECT_EQ(e.status, a.status);
        EXPECT_EQ(e.data1, a.data1);
        EXPECT_EQ(e.data2, a.data2);
        EXPECT_EQ(e.metaType, a.metaType);
        EXPECT_EQ(e.payload, a.payload);
    }
}

// Covers each event form and edge delta or length once, in two tracks of a format 1 file.
TEST(SmfCodec, RoundTripKeepsEveryKindOfEvent) {
    SmfFile file;
    file.format = 1;
    file.division = 96;
    SmfTrack conductor;
    conductor.events = {tempo(0, 500000),
                        withPayload(0, kSmfMeta, kMetaTrackName, {'T', 'e', 's', 't'}),
                        tempo(384, 250000), endOfTrack(10)};
    SmfTrack music;
    music.events = {
        channel(0, midi::kNoteOn, 60, 100),
        channel(0x7F, midi::kProgramChange | 3, 25),      // one data byte
        channel(0x80, midi::kChannelPressure, 64),        // delta needing two bytes
        channel(0x0FFFFFFF, midi::kPitchBend | 5, 0, 64), // largest delta
        withPayload(5, kSmfSysEx, 0, kGmSystemOn),
        withPayload(1, kSmfSysExEscape, 0, {midi::kTimingClock}),
        withPayload(0, kSmfMeta, kMetaSequencerSpecific,
                    Bytes(200, 0x55)), // length needing two bytes
        channel(3, midi::kNoteOff, 60, 0),
        endOfTrack(),
    };
    file.tracks = {conductor, music};

    // The last check needs written bytes to be reproduced exactly from what was read, so reading
    // must keep deltas, payloads and a delayed End of Track (delta 10) unchanged.
    const Bytes bytes = writeSmf(file);
    const SmfFile back = readSmf(bytes);
    EXPECT_EQ(1, back.format);
    EXPECT_EQ(96, back.division);
    ASSERT_EQ(2u, back.tracks.size());
    expectSameEvents(conductor, back.tracks[0]);
    expectSameEvents(music, back.tracks[1]);
    EXPECT_EQ(bytes, writeSmf(back));
}

// The file leaves division unset, and the expected header says 480, so that is the writer's
// default. The track also has no End of Track, so the writer must append one.
TEST(SmfCodec, WriterEncodesVarLenAndEndsEveryTrack) {
    SmfFile file;
    file.format = 0;
    SmfTrack t;
    t.events = {channel(0x80, midi::kNoteOn, 1, 2), channel(0x0FFFFFFF, midi::kProgramChange, 5)};
    file.tracks = {t};
    // Delta 0x80 needs two 7-bit groups, 1 and 0, giving 0x81 0x00. 0x0FFFFFFF is four full
    // groups, giving 0xFF 0xFF 0xFF 0x7F. No running status is used, so each status byte is
    // written out.
    const Bytes expected =
        header(0, 1, 480) + track(Bytes{0x81, 0x00, midi::kNoteOn, 1, 2, 0xFF, 0xFF, 0xFF, 0x7F,
                                        midi::kProgramChange, 5} +
                                  kEndOfTrack);
    EXPECT_EQ(expected, writeSmf(file));
}

// Each case puts one bad event into an otherwise empty file; 0x10000000 needs 29 bits, one more
// than four 7-bit groups hold.
TEST(SmfCodec, WriterRefusesWhatAFileCannotHold) {
    const std::vector<std::pair<const char*, SmfEvent>> cases = {
        {"status below 128", channel(0, 0x45, 1, 2)},
        {"system common status", channel(0, midi::kSongPosition, 1, 2)},
        {"data byte above 127", channel(0, midi::kNoteOn, 128, 2)},
        {"second data byte above 127", channel(0, midi::kControlChange, 1, 200)},
        {"delta above four bytes", channel(0x10000000, midi::kNoteOn, 1, 2)},
    };
    for (const auto& [name, event] : cases) {
        SCOPED_TRACE(name);
        SmfFile file;
        // A fresh file per case keeps one refused event from hiding another.
        file.tracks.push_back(SmfTrack{{event}});
        EXPECT_THROW(writeSmf(file), Error);
    }
}

// The header counts 2 tracks; the XFIH and empty Junk chunks between them must be skipped, and the
// MTrk after the second track is past the count and is not read.
TEST(SmfCodec, ReadsRunningStatusAcrossMetaAndSkipsUnknownChunks) {
    // The tempo track first is checked only for being counted; only the second track's events are
    // compared below.
    const Bytes bytes =
        header(1, 2, 480) + chunk("XFIH", {1, 2, 3}) +
        track(Bytes{0x00, kSmfMeta, kMetaTempo, 0x03, 0x07, 0xA1, 0x20} + kEndOfTrack) +
        chunk("Junk", {}) +
        track(Bytes{0x00,      midi::kNoteOn | 1,
                    60,        100, // note on, channel 2
                    0x10,      62,
                    101, // running status
                    0x00,      kSmfMeta,
                    kMetaText, 0x01,
                    'x', // a meta event in between keeps it
                    0x10,      64,
                    0, // still note on
                    0x00,      midi::kProgramChange | 1,
                    7,            // program change, one data byte
                    0x05,      9, // running status with one data byte
                    0x00,      kSmfSysEx,
                    0x03,      0x43,
                    0x12,      midi::kSysExEnd} +
              kEndOfTrack +
              Bytes{0x00, midi::kNoteOn, 1, 1}) + // bytes after End of Track are ignored
        chunk("MTrk", {});                        // beyond the header's count: ignored

    const SmfFile file = readSmf(bytes);
    ASSERT_EQ(2u, file.tracks.size());
    SmfTrack expected;
    expected.events = {channel(0, midi::kNoteOn | 1, 60, 100),
                       channel(0x10, midi::kNoteOn | 1, 62, 101),
                       withPayload(0, kSmfMeta, kMetaText, {'x'}),
                       channel(0x10, midi::kNoteOn | 1, 64, 0),
                       channel(0, midi::kProgramChange | 1, 7),
                       channel(5, midi::kProgramChange | 1, 9),
                       withPayload(0, kSmfSysEx, 0, {0x43, 0x12, midi::kSysExEnd}),
                       endOfTrack()};
    // The SysEx length byte 0x03 covers 0x43 0x12 and the end byte, so all three land in the
    // payload. The stray note after End of Track has no event here.
    expectSameEvents(expected, file.tracks[1]);
}

// A header length of 8 means the two extra bytes 0xAA 0xBB must be skipped before the first track
// chunk.
TEST(SmfCodec, AcceptsLongerHeaderAndTrackWithoutEndOfTrack) {
    Bytes bytes{'M', 'T', 'h', 'd', 0, 0, 0, 8, 0, 0, 0, 1, 0, 96, 0xAA, 0xBB};
    bytes = bytes + track(Bytes{0x00, midi::kNoteOn, 60, 100, 0x60, midi::kNoteOff, 60, 0});
    const SmfFile file = readSmf(bytes);
    EXPECT_EQ(0, file.format);
    EXPECT_EQ(96, file.division);
    ASSERT_EQ(1u, file.tracks.size());
    // Only the two stored events come back; the reader adds no End of Track for a track that lacks
    // one.
    expectSameEvents(
        SmfTrack{{channel(0, midi::kNoteOn, 60, 100), channel(0x60, midi::kNoteOff, 60, 0)}},
        file.tracks[0]);
}

// One malformed input and a fragment its error message must contain, matched as a substring.
struct InvalidCase {
    const char* name;
    Bytes bytes;
    const char* messagePart; // the error names what is wrong
};

// Byte offsets in the messages count from the start of the file: the header is 14 bytes and a
// track chunk header 8 more, so the first track event starts at byte 22. In "data byte with top
// bit", 22 is the delta, 23 the status, 24 the note and 25 the bad data byte.
TEST(SmfCodec, InvalidFilesGiveOneClearError) {
    const Bytes okHeader = header(0, 1, 480);
    // An unknown chunk id is skipped like any other chunk, which is why "MTrx" reports missing
    // tracks rather than a bad id. Four length bytes with the top bit set are reported as overlong
    // even though the track ends right after them.
    const std::vector<InvalidCase> cases = {
        {"empty", {}, "no MThd header at byte 0"},
        {"not a MIDI file", {'R', 'I', 'F', 'F', 0, 0, 0, 6}, "no MThd header"},
        {"header cut short", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1}, "header"},
        {"header length below 6", {'M', 'T', 'h', 'd', 0, 0, 0, 2, 0, 1}, "below 6"},
        {"header length past end", {'M', 'T', 'h', 'd', 0x7F, 0xFF, 0xFF, 0xFF}, "past the"},
        {"unknown format", header(3, 1, 480) + track(kEndOfTrack), "format 3"},
        {"format 0 with two tracks", header(0, 2, 480) + track(kEndOfTrack) + track(kEndOfTrack),
         "format 0 with 2 tracks"},
        {"division 0", header(0, 1, 0) + track(kEndOfTrack), "division"},
        {"SMPTE with 0 ticks per frame", header(0, 1, 0xE700) + track(kEndOfTrack), "division"},
        {"no track chunk", okHeader, "after 0 of 1 tracks at byte 14"},
        {"fewer tracks than the header says", header(1, 3, 480) + track(kEndOfTrack),
         "after 1 of 3 tracks"},
        {"huge track count, no tracks", header(1, 0xFFFF, 480), "after 0 of 65535 tracks"},
        {"bad chunk id", okHeader + chunk("MT\x01k", kEndOfTrack),
         "chunk id is not text at byte 14"},
        {"misspelled track id", okHeader + chunk("MTrx", kEndOfTrack), "after 0 of 1 tracks"},
        {"chunk length past end", okHeader + Bytes{'M', 'T', 'r', 'k', 0, 0, 1, 0} + kEndOfTrack,
         "chunk length 256"},
        {"chunk id cut short", okHeader + Bytes{'M', 'T'}, "chunk id"},
        {"VLQ longer than 4 bytes",
         okHeader + track(Bytes{0x81, 0x80, 0x80, 0x80, 0x00, midi::kNoteOn, 1, 1}),
         "delta time longer than 4 bytes at byte 22"},
        {"delta at track end", okHeader + track(Bytes{0x00, midi::kNoteOn, 1, 1, 0x81}),
         "track ends inside"},
        {"event missing after delta", okHeader + track(Bytes{0x00}), "track ends inside event"},
        {"running status first", okHeader + track(Bytes{0x00, 0x40, 0x40} + kEndOfTrack),
         "running status without a previous status at byte 23"},
        {"channel message cut", okHeader + track(Bytes{0x00, midi::kNoteOn, 60}),
         "inside channel message"},
        {"data byte with top bit",
         okHeader + track(Bytes{0x00, midi::kNoteOn, 60, midi::kNoteOn} + kEndOfTrack),
         "data byte 0x90 above 127 at byte 25"},
        {"system common in a track",
         okHeader + track(Bytes{0x00, midi::kSongPosition, 1, 2} + kEndOfTrack),
         "status 0xF2 not allowed"},
        {"real-time byte in a track",
         okHeader + track(Bytes{0x00, midi::kTimingClock} + kEndOfTrack),
         "status 0xF8 not allowed"},
        {"meta length past track end",
         okHeader + track(Bytes{0x00, kSmfMeta, kMetaText, 0x20, 'a'}) + track(kEndOfTrack),
         "past the track end"},
        {"meta length VLQ overlong",
         okHeader + track(Bytes{0x00, kSmfMeta, kMetaText, 0xFF, 0xFF, 0xFF, 0xFF}),
         "event length longer than 4 bytes"},
        {"meta type missing", okHeader + track(Bytes{0x00, kSmfMeta}), "inside meta event"},
        {"SysEx length past track end",
         okHeader + track(Bytes{0x00, kSmfSysEx, 0x05, 0x01, midi::kSysExEnd}),
         "SysEx event of 5 bytes runs past the track end"},
        {"tempo with 2 bytes",
         okHeader + track(Bytes{0x00, kSmfMeta, kMetaTempo, 0x02, 0x07, 0xA1} + kEndOfTrack),
         "tempo event with 2 bytes"},
    };
    // Any exception type other than Error leaves the loop and fails the test, so every case must
    // throw Error itself.
    for (const InvalidCase& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            readSmf(c.bytes);
            ADD_FAILURE() << "no error";
        } catch (const Error& error) {
            EXPECT_NE(std::string(error.what()).find(c.messagePart), std::string::npos)
                << error.what();
        }
    }
}

// Every prefix of a valid file is either read or refused with corvala::Error.
TEST(SmfCodec, EveryTruncationIsRefusedCleanly) {
    // The first track has no End of Track; writing adds one, so every track in the bytes ends
    // properly.
    SmfFile file;
    file.format = 1;
    file.tracks = {SmfTrack{{tempo(0, 400000)}},
                   SmfTrack{{channel(0x1234, midi::kNoteOn, 60, 100),
                             withPayload(1, kSmfSysEx, 0, {1, 2, midi::kSysExEnd}),
                             channel(2, midi::kProgramChange, 1)}}};
    const Bytes bytes = writeSmf(file);
    // n stops one short of the full size, and each shorter prefix either cuts a chunk shorter than
    // its stated length or has fewer than the two tracks the header counts, so each must throw.
    for (size_t n = 0; n < bytes.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_THROW(readSmf(std::span(bytes.data(), n)), Error);
    }
}

// A file written by python3-mido (tests/data/make_mido_fixture.py): running
// status, a tempo change, a SysEx message and a program change.
TEST(SmfCodec, ReadsAFileWrittenByMido) {
    // CORVALA_TEST_DATA must be defined as a directory path when the test is built; the file is
    // opened in binary mode so no bytes are translated.
    std::ifstream in(std::string(CORVALA_TEST_DATA) + "/mido_running_status.mid", std::ios::binary);
    ASSERT_TRUE(in);
    // The result is a copy of the whole file, read through character iterators into a byte vector.
    const Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const SmfFile file = readSmf(bytes);
    EXPECT_EQ(1, file.format);
    EXPECT_EQ(240, file.division);
    ASSERT_EQ(2u, file.tracks.size());
    SmfTrack conductor;
    conductor.events = {tempo(0, 500000),
                        withPayload(0, kSmfMeta, kMetaTrackName, {'c', 'o', 'n', 'd'}),
                        tempo(480, 1000000), endOfTrack()};
    expectSameEvents(conductor, file.tracks[0]);
    SmfTrack music;
    // Note-offs arrive as note-on with velocity 0 and are kept in that form; the reader turns no
    // message into another kind.
    music.events = {channel(0, midi::kProgramChange | 1, 30),
                    channel(0, midi::kNoteOn | 1, 60, 100),
                    channel(120, midi::kNoteOn | 1, 64, 90),
                    channel(120, midi::kNoteOn | 1, 67, 80),
                    withPayload(0, kSmfSysEx, 0, kGmSystemOn),
                    channel(240, midi::kNoteOn | 1, 60, 0),
                    channel(0, midi::kNoteOn | 1, 64, 0),
                    channel(0, midi::kNoteOn | 1, 67, 0),
                    channel(480, midi::kControlChange | 1, midi::kChannelVolume, 127),
                    endOfTrack()};
    expectSameEvents(music, file.tracks[1]);
    // mido writes running status, so our writer's plain form is longer.
    EXPECT_GT(writeSmf(file).size(), bytes.size());
}

// Deltas add up per track: the tempo at absolute tick 960 is in track 0, and the one at 1920
// follows a note at 0 in track 1. The map merges both tracks by absolute tick.
TEST(TempoMap, FollowsTempoChangesFromAnyTrack) {
    SmfFile file;
    file.division = 480;
    // 120 bpm until tick 960, 60 bpm until tick 1920 (change found in the
    // second track), then 240 bpm.
    file.tracks = {SmfTrack{{tempo(960, 1000000), endOfTrack()}},
                   SmfTrack{{channel(0, midi::kNoteOn, 1, 1), tempo(1920, 250000)}}};
    const TempoMap map(file);
    // At 480 ticks per quarter, 500000 µs gives 500 ms per 480 ticks, so tick 960 is 1000 ms. At
    // 1000000 µs, 1440 adds 1000 more, giving 2000, and 1920 gives 3000. At 250000 µs, each tick
    // adds 250/480 ms, so 2400 is 3250.
    const std::vector<std::pair<uint64_t, double>> cases = {
        {0, 0.0},
        {480, 500.0},
        {960, 1000.0},
        {1440, 2000.0},
        {1920, 3000.0},
        {2400, 3250.0},
        {2401, 3250.0 + 250.0 / 480},
    };
    for (const auto& [tick, ms] : cases)
        EXPECT_DOUBLE_EQ(ms, map.toMs(tick)) << "tick " << tick;
}

TEST(TempoMap, DefaultsTo120AndLaterChangeAtSameTickWins) {
    SmfFile file;
    file.division = 96;
    // Both tempos sit at tick 0; the second, 2000000 µs, must win, so one quarter (96 ticks) takes
    // 2000 ms.
    file.tracks = {SmfTrack{{tempo(0, 1000000), tempo(0, 2000000)}}};
    EXPECT_DOUBLE_EQ(2000.0, TempoMap(file).toMs(96));
    file.tracks.clear();
    // With no tracks the default 500000 µs per quarter applies: 96 ticks, one quarter, is 500 ms.
    EXPECT_DOUBLE_EQ(500.0, TempoMap(file).toMs(96));
}

// With an SMPTE division the tempo event must be ignored, and time comes only from frames per
// second and ticks per frame.
TEST(TempoMap, SmpteDivisionIgnoresTempo) {
    SmfFile file;
    file.division = 0xE728; // 25 frames per second, 40 ticks per frame: 1 ms per tick
    file.tracks = {SmfTrack{{tempo(0, 1000000)}}};
    EXPECT_DOUBLE_EQ(1234.0, TempoMap(file).toMs(1234));
    // 2400 ticks at 80 per frame is 30 frames, and 30 frames at 29.97 fps take 30 / 29.97 s, which
    // is 1001 ms, so a near comparison is used.
    file.division = 0xE350; // 29.97 fps drop frame, 80 ticks per frame
    EXPECT_NEAR(1001.0, TempoMap(file).toMs(2400), 1e-9);
}

} // namespace
} // namespace corvala::media
