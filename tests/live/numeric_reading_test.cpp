/*
 * Tests the reading of a strip's offset text and the retuning built on it. NumericReading turns
 * text into a double. retunedNote adds offset, capo and note, then rounds. The last test drives a
 * Retuner with offsets whose pitch leaves 0..127, and checks that neither the note-on nor its
 * velocity-0 release goes out while a normal note still does.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "engine/live/numeric_reading.h"
#include "engine/live/retune.h"
#include "engine/live/retuner.h"

using corvala::live::NumericReading;
using corvala::live::retunedNote;

// One text and the double it must read as.
struct ReadingCase {
    const char* text;
    double value;
};

TEST(NumericReading, ReadsOffsetTexts) {
    // Blanks and tabs are skipped anywhere, so "3 4" is 34 and " - 3 " is -3. Reading stops at the
    // first character that doesn't fit: "12abc" is 12, "1,5" is 1, "1.2.3" is 1.2. &H and &O mark
    // hex and octal, and "&o8" is 0 because 8 is no octal digit. D works as an exponent like E
    // ("2d2" is 200), and a bare exponent marker is ignored. "0x10" is 0.
    const ReadingCase cases[] = {
        {"-2", -2},     {"1.5", 1.5},  {"3x", 3},     {"3 4", 34},  {"abc", 0},       {"", 0},
        {"&H10", 16},   {"&h1f", 31},  {"&O17", 15},  {"&o8", 0},   {"&H", 0},        {"1E1", 10},
        {"2d2", 200},   {"1e-1", 0.1}, {"1E", 1},     {"1E+", 1},   {"-", 0},         {"+", 0},
        {"+7", 7},      {"12abc", 12}, {" - 3 ", -3}, {"\t5\n", 5}, {".5", 0.5},      {"5.", 5},
        {"1.2.3", 1.2}, {"1,5", 1},    {"--1", 0},    {"0x10", 0},  {"40000", 40000}, {"&", 0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(NumericReading(c.text), c.value) << '"' << c.text << '"';
}

// An exponent past the double range gives an infinity that keeps its sign, and a tiny one
// underflows to 0.
TEST(NumericReading, OverflowReadsAsInfinite) {
    EXPECT_TRUE(std::isinf(NumericReading("1E999")));
    EXPECT_LT(NumericReading("-1E999"), 0);
    EXPECT_EQ(NumericReading("1E-999"), 0);
}

TEST(Retune, RoundsHalfToEvenAndChecksTheRange) {
    struct Case {
        double offset;
        int capo, note;
        std::optional<int16_t> sent;
    };
    // Halves round to even: 60 + 1.5 = 61.5 becomes 62, and 61 + 1.5 = 62.5 also becomes 62. Only
    // the int16 range is checked here, so 120 + 12 = 132 still comes back. 40000 and infinity give
    // nullopt, while 32767 - 60 + 60 lands exactly on the top.
    const Case cases[] = {
        {0, 0, 60, 60},
        {5, 1, 60, 66},
        {1.5, 0, 60, 62},
        {1.5, 0, 61, 62},
        {-2, 3, 64, 65},
        {12, 0, 120, 132},
        {0.5, 0, 0, 0},
        {-0.5, 0, 0, 0},
        {40000, 0, 60, std::nullopt},
        {-40000, 0, 60, std::nullopt},
        {HUGE_VAL, 0, 60, std::nullopt},
        {32767 - 60, 0, 60, 32767},
    };
    for (const auto& c : cases)
        EXPECT_EQ(retunedNote(c.offset, c.capo, c.note), c.sent)
            << c.offset << " + " << c.capo << " + " << c.note;
}

// A retuned pitch outside 0..127, or an offset no note can take, never lets
// the note go out at any pitch: its note-on and its release both stay off the
// wire, and a note of a sane offset still goes.
TEST(Retune, ANoteWithoutAPitchIsNeverSent) {
    using corvala::live::Retuner;
    using corvala::live::StripState;
    namespace midi = corvala::midi;
    // 68 takes note 60 to 128, and -61 takes it to -1. 32707 gives 32767, still an int16, but
    // 32708 gives 32768, one past it. The rest overflow int16 or read as infinity.
    for (const char* text : {"68", "32707", "32708", "40000", "1e308", "1e999", "-61", "-40000"}) {
        StripState strips;
        strips.active[0] = true;
        strips.offset[0] = NumericReading(text);
        Retuner retuner;
        // The second message is a note-on of velocity 0, that is the release, which must stay off
        // the wire too.
        for (const auto m : {midi::Message::noteOn(0, 60, 100), midi::Message::noteOn(0, 60, 0)}) {
            const auto out = retuner.handle(strips, m);
            // Whatever is sent must carry a data1 outside 0..127, so no playable pitch escapes.
            for (int i = 0; i < out.count; ++i) {
                const int note = out.send[static_cast<size_t>(i)].data1;
                EXPECT_FALSE(note >= 0 && note <= 127) << text << " sent note " << note;
            }
        }
        // With the offset back at 0, the same retuner must still pass one note at 60, showing the
        // refused notes left no state that blocks it.
        strips.offset[0] = 0;
        const auto sane = retuner.handle(strips, midi::Message::noteOn(0, 60, 100));
        ASSERT_EQ(sane.count, 1) << text;
        EXPECT_EQ(sane.send[0].data1, 60) << text;
    }
}
