// Reading tips from the bytes of a tips file and cycling through them.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "engine/shell/tip_reading.h"

namespace corvala::shell {
namespace {

// One walk through bytes. startOffset is the 1-based byte where the first request begins.
struct CycleCase {
    const char* name;
    std::string bytes;
    std::int64_t startOffset;
    // What each request shows and the NextOffset it leaves, in order.
    std::vector<std::pair<std::string, std::int64_t>> reads;
};

std::string Repeat(char c, std::size_t n) {
    return std::string(n, c);
}

// Offsets are 1-based. "First tip\r\n" takes 11 bytes, so the next line starts at 12; "Second\r\n"
// ends on byte 19, giving 20, one past the end. An offset that finds no line starts again at 1:
// past the end, on a blank line, on a line without CR LF, or on a line of 255 characters counting
// leading blanks. Leading blanks are dropped from the shown text.
TEST(TipReading, CyclesThroughTheFile) {
    const std::vector<CycleCase> cases = {
        {"first run", "First tip\r\nSecond\r\n", 1, {{"First tip", 12}, {"Second", 20}}},
        {"two one-letter lines", "A\r\nB\r\n", 1, {{"A", 4}, {"B", 7}, {"A", 4}, {"B", 7}}},
        {"last line without CR LF is skipped", "A\r\nB\r\nC", 1, {{"A", 4}, {"B", 7}, {"A", 4}}},
        {"blank line ends the cycle", "A\r\nB\r\n\r\nC\r\n", 4, {{"B", 7}, {"A", 4}, {"B", 7}}},
        {"254 characters fit",
         "A\r\n" + Repeat('x', 254) + "\r\nB\r\n",
         4,
         {{Repeat('x', 254), 260}, {"B", 263}, {"A", 4}}},
        {"255 characters act like the end",
         "A\r\n" + Repeat('x', 255) + "\r\nB\r\n",
         4,
         {{"A", 4}, {"A", 4}}},
        {"one leading blank", " A\r\nB\r\n", 1, {{"A", 5}, {"B", 8}, {"A", 5}}},
        {"two leading blanks", "  A\r\nB\r\n", 1, {{"A", 6}, {"B", 9}}},
        {"leading blanks count against the length",
         "A\r\n" + Repeat(' ', 3) + Repeat('x', 252) + "\r\n",
         4,
         {{"A", 4}}},
        {"offset past the end", "A\r\nB\r\n", 100, {{"A", 4}}},
        {"offset on the last byte", "A\r\nB\r\n", 6, {{"A", 4}}},
        {"tabs and inner trailing blanks stay", "\tA  \r\nB\r\n", 1, {{"\tA  ", 7}, {"B", 10}}},
        {"a lone CR belongs to the line", "A\rB\r\nC\r\n", 1, {{"A\rB", 6}, {"C", 9}}},
    };
    for (const CycleCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::int64_t offset = c.startOffset;
        // Each request starts where the previous one left off, so a case checks a whole sequence;
        // SCOPED_TRACE names the failing case.
        for (const auto& [text, next] : c.reads) {
            const TipRead tip = NextTipText(c.bytes, offset);
            EXPECT_EQ(tip.text, text);
            EXPECT_EQ(tip.nextOffset, next);
            offset = tip.nextOffset;
        }
    }
}

// ReadTipLine reads one line without wrapping. An empty file, no CR LF, an LF-only end, blanks
// only, an offset one past the end (7 for these 6 bytes), zero or a negative offset all give empty
// text and offset 1.
TEST(TipReading, NoLineGivesEmptyTextAndOffsetOne) {
    const std::vector<std::pair<std::string, std::int64_t>> cases = {
        {"", 1},       {"no line end", 1}, {"A\r\nB\r\n", 7}, {"A\r\n", 0},
        {"A\r\n", -3}, {"   ", 1},         {"A\n", 1},
    };
    for (const auto& [bytes, offset] : cases) {
        SCOPED_TRACE(testing::PrintToString(bytes) + " at " + std::to_string(offset));
        const TipRead tip = ReadTipLine(bytes, offset);
        EXPECT_EQ(tip.text, "");
        EXPECT_EQ(tip.nextOffset, 1);
    }
    // NextTipText returns empty text when the restart at 1 finds no line either.
    EXPECT_EQ(NextTipText("no line end", 1).text, "");
}

// Offsets are not limited to 16 bits: every line of a 39 KB file is reached
// in order, and the cycle then starts again at the first line.
TEST(TipReading, WalksAFileLongerThan32KB) {
    std::string bytes;
    std::vector<std::int64_t> starts;
    // Each line is "Tip i ", 90 dashes and CR LF, 98 to 100 bytes, 39890 in all. starts holds each
    // line's 1-based first byte: 1, 99, 197 and so on.
    for (int i = 0; i < 400; ++i) {
        starts.push_back(static_cast<std::int64_t>(bytes.size()) + 1);
        bytes += "Tip " + std::to_string(i) + " " + Repeat('-', 90) + "\r\n";
    }
    ASSERT_GT(bytes.size(), 32767u * 1.2);
    std::int64_t offset = 1;
    for (int i = 0; i < 400; ++i) {
        const TipRead tip = NextTipText(bytes, offset);
        // The space is searched from index 4, past the one after "Tip", so the prefix ends after
        // the number and "Tip 1" cannot match "Tip 10".
        ASSERT_EQ(tip.text.substr(0, tip.text.find(' ', 4)), "Tip " + std::to_string(i));
        offset = tip.nextOffset;
        // The last line's next offset is one past the end, bytes.size() + 1.
        ASSERT_EQ(offset,
                  i + 1 < 400 ? starts[i + 1] : static_cast<std::int64_t>(bytes.size()) + 1);
    }
    // The last line starts beyond 32767, the largest signed 16-bit value.
    EXPECT_GT(starts.back(), 32767);
    EXPECT_EQ(NextTipText(bytes, offset).text.substr(0, 6), "Tip 0 ");
}

// Only a plain positive decimal is taken, with blanks around it and leading zeros allowed. A sign,
// a fraction, trailing letters, zero, a negative number or a value too large for a 64-bit integer
// all give 1.
TEST(TipReading, StoredOffsetThatIsNoWholeNumberCountsAsOne) {
    const std::vector<std::pair<std::string, std::int64_t>> cases = {
        {"1", 1},
        {"4", 4},
        {"40000", 40000},
        {" 7 ", 7},
        {"007", 7},
        {"", 1},
        {"abc", 1},
        {"0", 1},
        {"-5", 1},
        {"4.5", 1},
        {"12abc", 1},
        {"+4", 1},
        {"99999999999999999999999", 1},
    };
    for (const auto& [stored, offset] : cases) {
        SCOPED_TRACE(stored);
        EXPECT_EQ(ParseNextOffset(stored), offset);
    }
}

// The tips file that ships with the program: plain ASCII, CR LF line ends,
// no leading blanks, at most 198 characters a tip (so it fits the tip box),
// and every line reached in turn before the cycle restarts.
TEST(TipReading, ShippedTipsFileShowsEveryLine) {
    // The source folder macro is joined to the path as a string literal; binary mode keeps the CR
    // LF pairs.
    std::ifstream in(CORVALA_SOURCE_DIR "/assets/tips.txt", std::ios::binary);
    ASSERT_TRUE(in);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    std::int64_t offset = 1;
    int count = 0;
    do {
        const TipRead tip = NextTipText(bytes, offset);
        SCOPED_TRACE(tip.text);
        ASSERT_FALSE(tip.text.empty());
        EXPECT_NE(tip.text.front(), ' ');
        EXPECT_LE(tip.text.size(), 198u);
        for (const char c : tip.text)
            EXPECT_TRUE(c >= 32 && c < 127) << int(c);
        // The tip must be the file's bytes at offset - 1 followed by CR LF, so nothing was
        // stripped or changed.
        EXPECT_EQ(bytes.compare(static_cast<std::size_t>(offset - 1), tip.text.size() + 2,
                                tip.text + "\r\n"),
                  0);
        offset = tip.nextOffset;
        ++count;
    } while (offset <= static_cast<std::int64_t>(bytes.size()));
    EXPECT_EQ(offset, static_cast<std::int64_t>(bytes.size()) + 1);
    EXPECT_GE(count, 30);
}

} // namespace
} // namespace corvala::shell
