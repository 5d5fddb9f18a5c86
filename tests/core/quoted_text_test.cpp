/*
 * Tests the quoted text codec and its display helpers. Whatever quotedText writes reads back byte
 * for byte through takeQuoted and readQuoted, and malformed input is refused. printableText
 * escapes controls and bad UTF-8 and shortens by shown characters, while characterCount and
 * withoutByteOrderMark handle multibyte text.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/quoted_text.h"

namespace corvala {
namespace {

// All 256 byte values in order, NUL and the bytes above 0x7f included.
std::string allBytes() {
    std::string s;
    for (int b = 0; b < 256; ++b)
        s += static_cast<char>(b);
    return s;
}

// Whatever is written reads back the same, from one line with no raw control
// character in it, whatever bytes the text holds.
TEST(QuotedText, EveryTextReadsBackAsWrittenFromOneLine) {
    // The cases cover the empty text, control bytes, quotes and backslashes, an embedded NUL, and
    // valid and invalid UTF-8.
    const std::string texts[] = {"",
                                 "plain",
                                 "2\t",
                                 "in\nout",
                                 "a\rb",
                                 "\x1b]0;title\x07",
                                 "\x7f",
                                 "q\"uote",
                                 "back\\\\",
                                 "\\n is no escape",
                                 std::string(1, '\0') + "x",
                                 "\xc3\xa9",
                                 "\xff\xfe bad",
                                 allBytes()};
    for (const std::string& t : texts) {
        const std::string written = quotedText(t);
        for (const char c : written)
            EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
                << "raw control in " << written;
        // takeQuoted reads from the front of the view and advances it, so an empty rest means the
        // whole written form was consumed.
        std::string_view rest = written;
        EXPECT_EQ(takeQuoted(rest), t) << written;
        EXPECT_TRUE(rest.empty());
        EXPECT_EQ(readQuoted(written), t) << written;
    }
}

TEST(QuotedText, RefusesWhatTheWriterNeverWrites) {
    // Refused: a raw tab inside quotes, an unknown escape, a hex escape with one digit or a
    // non-hex digit, a missing closing quote, a trailing backslash, and unquoted words holding a
    // tab or a quote.
    for (const char* bad : {"\"tab\there\"", "\"\\q\"", "\"\\x4\"", "\"\\xg0\"", "\"open", "\"a\\",
                            "bare\tword", "bare\"word"})
        EXPECT_FALSE(readQuoted(bad)) << bad;
    // Hex escapes take exactly two digits, in either case.
    EXPECT_EQ(readQuoted("\"\\x41\\x7F\""), "A\x7f");
}

TEST(QuotedText, PrintableTextEscapesShortensAndKeepsUtf8) {
    // max counts shown characters, not bytes. Three two-byte sequences fit a max of 3 with no
    // ellipsis, and a fourth is cut with one. In the "\x01\x02ab" case the two escapes already
    // make eight shown characters, so "ab" is cut.
    const struct {
        std::string in;
        size_t max;
        std::string out;
    } cases[] = {
        {"capo", 80, "capo"},
        {"\x1b]0;owned\x07\x1b[2J", 80, "\\x1b]0;owned\\x07\\x1b[2J"},
        {"a\tb\nc\rd", 80, "a\\tb\\nc\\rd"},
        {"\xc3\xa9t\xc3\xa9", 80, "\xc3\xa9t\xc3\xa9"},
        {"\xff\xc3(\xe2\x82", 80, "\\xff\\xc3(\\xe2\\x82"},
        {"\xc0\xaf", 80, "\\xc0\\xaf"},          // overlong "/"
        {"\xed\xa0\x80", 80, "\\xed\\xa0\\x80"}, // a surrogate
        {"\xc2\x9b[2J", 80, "\\x9b[2J"},         // C1 control CSI
        {"\x01\x02"
         "ab",
         8, "\\x01\\x02…"},                             // escapes count as shown
        {"\xf0\x9f\x8e\xb8!", 80, "\xf0\x9f\x8e\xb8!"}, // guitar emoji
        {"abcdef", 3, "abc…"},
        {"\xc3\xa9\xc3\xa9\xc3\xa9", 3, "\xc3\xa9\xc3\xa9\xc3\xa9"},
        {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", 3, "\xc3\xa9\xc3\xa9\xc3\xa9…"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(printableText(c.in, c.max), c.out) << c.in;

    // Random bytes come out as valid UTF-8 with no control character.
    const std::string shown = printableText(allBytes(), 1000);
    for (const char c : shown)
        EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7f);
    // Running printableText on its own output changes nothing.
    EXPECT_EQ(printableText(shown, 10000), shown) << "printable text is printable";
}

TEST(QuotedText, CountsCharactersAndDropsAByteOrderMark) {
    EXPECT_EQ(characterCount("abc"), 3u);
    std::string e31;
    // 31 two-byte sequences make 62 bytes but count as 31 characters.
    for (int i = 0; i < 31; ++i)
        e31 += "\xc3\xa9";
    EXPECT_EQ(characterCount(e31), 31u);
    EXPECT_EQ(withoutByteOrderMark("\xef\xbb\xbf"
                                   "capo = 1"),
              "capo = 1");
    EXPECT_EQ(withoutByteOrderMark("capo = 1"), "capo = 1");
}

} // namespace
} // namespace corvala
