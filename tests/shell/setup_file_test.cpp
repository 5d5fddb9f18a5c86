/*
 * Tests the setup text format: writeSetup turns a Setup into text, and readSetup parses text back
 * into a SetupReading that holds the values it took plus a `skipped` list naming each refused key,
 * or the line number where no key could be found. The tests round-trip a setup with every field
 * filled, read partial text, feed one refused line at a time, pass control characters and
 * non-UTF-8 bytes through, and check that a byte-order mark is ignored and repeated refusals are
 * reported once.
 */
#include <gtest/gtest.h>

#include "engine/shell/setup_file.h"

namespace corvala::shell {
namespace {

// gtest's Test hides the name Setup inside test bodies.
using Values = Setup;

// Every field is filled with a value that is hard to write: quotes and backslashes in device
// names, a leading space, signed offsets, a "&H0C" offset, and extreme capo and volume numbers.
Values fullSetup() {
    Values s;
    s.midiIn = "system:midi_capture_1 \"Guitar\" \\ in";
    s.midiOut = "Built-in synthesizer";
    // Offsets come out as "-0", "-1", " 1.5", "-3", and so on; strips 0, 3, 6, … are disabled;
    // programs run 0, 8, 16, ….
    for (size_t i = 0; i < kSetupStrips; ++i) {
        s.offsetText[i] = i == 2 ? " 1.5" : "-" + std::to_string(i);
        s.enabled[i] = i % 3 != 0;
        s.program[i] = static_cast<int>(i * 8);
    }
    s.offsetText[5] = "&H0C";
    s.capo = -36;
    s.volumeLeft = 401;
    s.volumeRight = 65535;
    s.folder = "/home/player/takes = new";
    s.soundFont = "/home/player/fonts/\"Nylon\" \\ 2.sf2";
    s.controllersThrough = true;
    s.tuningChangeChannel = 16;
    s.playAlong = true;
    using Kind = live::FootBinding::Kind;
    // The file shows channels counted from 1, so channel 15 is written "channel 16", and the -1
    // channel writes no channel part (see the expected lines below).
    s.foot[0] = live::FootBinding{Kind::Controller, -1, 64};
    s.foot[2] = live::FootBinding{Kind::Note, 15, 127};
    s.foot[7] = live::FootBinding{}; // cleared
    return s;
}

TEST(SetupFile, WhatIsWrittenReadsBackTheSame) {
    const Values s = fullSetup();
    const std::string text = writeSetup(s);
    EXPECT_NE(text.find("\nfoot.next-tuning = controller 64\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nfoot.capo-up = note 127 channel 16\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nfoot.return-to-live = none\n"), std::string::npos) << text;
    const SetupReading r = readSetup(text);
    EXPECT_TRUE(r.skipped.empty()) << r.skipped.front();
    EXPECT_EQ(r.setup, s);

    // An empty setup writes only its header and reads back empty.
    const SetupReading empty = readSetup(writeSetup(Values{}));
    EXPECT_TRUE(empty.skipped.empty());
    EXPECT_EQ(empty.setup, Values{});
}

TEST(SetupFile, APartialSetupHoldsOnlyWhatItNames) {
    // This input exercises a CRLF line end, an indented comment, a blank line, no spaces around
    // '=', and no final newline; strip numbers start at 1, so strip.2 sets enabled[1].
    const SetupReading r = readSetup("capo=5\r\n  # a comment\n\nstrip.2.enabled = no");
    EXPECT_TRUE(r.skipped.empty());
    // Every field the text does not name must stay as in a default-built Setup.
    Values expected;
    expected.capo = 5;
    expected.enabled[1] = false;
    EXPECT_EQ(r.setup, expected);
}

TEST(SetupFile, RefusedLinesAreNamedAndTheRestApplies) {
    const struct {
        const char* line;
        const char* skipped;
    } cases[] = {
        {"colour = red", "colour"},
        {"capo = 37", "capo"},
        {"capo = 2.5", "capo"},
        {"capo =", "capo"},
        {"program.17 = 3", "program.17"},
        {"program.0 = 3", "program.0"},
        {"program.1 = 128", "program.1"},
        {"strip.x.offset = \"1\"", "strip.x.offset"},
        {"strip.1.offset = \"unterminated", "strip.1.offset"},
        {"strip.1.offset = \"a\"b\"", "strip.1.offset"},
        {"strip.1.offset = \"bad\\q\"", "strip.1.offset"},
        {"strip.1.offset = \"raw\ttab\"", "strip.1.offset"},
        {"strip.1.enabled = maybe", "strip.1.enabled"},
        {"volume.left = -1", "volume.left"},
        {"folder = \"takes\"", "folder"},
        {"soundfont = \"fonts/nylon.sf2\"", "soundfont"},
        {"version = 2", "version"},
        {"tuning-change-channel = 17", "tuning-change-channel"},
        {"play-along = on", "play-along"},
        {"foot.next-tuning = controller 128", "foot.next-tuning"},
        {"foot.next-tuning = note 60 channel 17", "foot.next-tuning"},
        {"foot.next-tuning = note 60 channel", "foot.next-tuning"},
        {"foot.next-tuning = pedal 3", "foot.next-tuning"},
        {"foot.next-tuning = controller 64 extra", "foot.next-tuning"},
        {"foot.jump = controller 64", "foot.jump"},
        {"just words", "line 1"},
        {"= 5", "line 1"},
    };
    for (const auto& c : cases) {
        // A good volume.right line follows each bad line, to show that one refusal does not stop
        // the rest of the file from being read.
        const SetupReading r = readSetup(std::string(c.line) + "\nvolume.right = 7\n");
        ASSERT_EQ(r.skipped.size(), 1u) << c.line;
        EXPECT_EQ(r.skipped[0], c.skipped) << c.line;
        EXPECT_EQ(r.setup.volumeRight, 7) << c.line;
        // Capo and the first offset must stay unset, so a refused line leaves no partial value
        // behind.
        EXPECT_FALSE(r.setup.capo.has_value()) << c.line;
        EXPECT_FALSE(r.setup.offsetText[0].has_value()) << c.line;
    }
}

// Texts a JACK port name, a pasted offset or a folder may hold: each line of
// the file stays one line and every value reads back as it was.
TEST(SetupFile, ControlCharactersAndAnyBytesReadBackAsWritten) {
    // These cover a line feed, a tab, terminal escapes, a carriage return, a NUL byte, bytes that
    // are not valid UTF-8, a literal backslash-n, bare quotes and a multi-byte character; each
    // must survive writing and reading unchanged.
    const std::string texts[] = {"port\nname",
                                 "2\t",
                                 "\x1b]0;t\x07\x1b[2J",
                                 "a\rb",
                                 std::string(1, '\0'),
                                 "\xff\xfe\x7f",
                                 "\\n",
                                 "\"\"",
                                 "\xc3\xa9"};
    for (const std::string& t : texts) {
        Values s;
        s.midiIn = s.midiOut = t;
        s.offsetText[3] = t;
        // The leading "/" keeps the folder absolute, since a relative folder is refused.
        s.folder = "/" + t;
        s.capo = 12;
        const std::string written = writeSetup(s);
        const SetupReading r = readSetup(written);
        EXPECT_TRUE(r.skipped.empty()) << written;
        EXPECT_EQ(r.setup, s) << written;
    }
}

TEST(SetupFile, AByteOrderMarkIsPassedOver) {
    // The literal is split so the hex escape ends before "capo", whose first letters 'c' and 'a'
    // are hex digits and would otherwise be taken into the escape.
    const SetupReading r = readSetup("\xef\xbb\xbf"
                                     "capo = 3\n");
    EXPECT_TRUE(r.skipped.empty());
    EXPECT_EQ(r.setup.capo, 3);
}

TEST(SetupFile, AKeyRefusedTwiceIsNamedOnceAndControlCharactersNeverGetIn) {
    // The split after "\x01" serves the same purpose: 'b' is a hex digit and would otherwise join
    // the escape.
    const SetupReading r = readSetup("capo = x\ncapo = y\nmidi-in = a\x01"
                                     "b\n");
    // capo is refused twice but listed once, and midi-in is refused because of its control byte,
    // so it stays unset.
    EXPECT_EQ(r.skipped, (std::vector<std::string>{"capo", "midi-in"}));
    EXPECT_FALSE(r.setup.midiIn.has_value());
}

} // namespace
} // namespace corvala::shell
