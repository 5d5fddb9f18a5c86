// What the sound libraries log, in the player's words: no names of their
// internals, channels counted from 1 as in the window.
#include <gtest/gtest.h>

#include "engine/live/library_words.h"

using corvala::live::jackLineInPlayerWords;
using corvala::live::PlayerLine;
using corvala::live::synthLineInPlayerWords;

namespace {

// Each case pairs a raw FluidSynth line, whose channels count from 0, with the text the player
// sees and whether it is shown only once; channel 9 in bank 128 is the drum channel, so it reads
// as drum kit 25 on channel 10.
TEST(LibraryWords, FluidSynthLinesNameChannelsFromOneAndTheSound) {
    const struct {
        const char* line;
        const char* said;
        bool once;
    } cases[] = {
        {"Instrument not found on channel 0 [bank=0 prog=33], substituted [bank=0 prog=0]",
         "built-in synthesizer: its SoundFont has no program 33 for channel 1; it plays program 0 "
         "instead",
         true},
        {"Instrument not found on channel 9 [bank=128 prog=25], substituted [bank=128 prog=0]",
         "built-in synthesizer: its SoundFont has no drum kit 25 for channel 10; it plays drum "
         "kit 0 instead",
         true},
        {"No preset found on channel 15 [bank=0 prog=127]",
         "built-in synthesizer: its SoundFont has no program 127 for channel 16; that channel is "
         "silent",
         true},
        {"Failed to allocate a synthesis process. (chan=3,key=60)",
         "built-in synthesizer: too many notes at once; some were not played", false},
    };
    // The raw line is streamed after each failure so a mismatch names its case.
    for (const auto& c : cases) {
        const PlayerLine line = synthLineInPlayerWords(c.line);
        EXPECT_EQ(line.text, c.said) << c.line;
        EXPECT_EQ(line.once, c.once) << c.line;
    }
    // A missing instrument is one cause per channel and program.
    EXPECT_NE(synthLineInPlayerWords(cases[0].line).kind,
              synthLineInPlayerWords("Instrument not found on channel 1 [bank=0 prog=33], "
                                     "substituted [bank=0 prog=0]")
                  .kind);
}

// Five different internal JACK lines all mean a lost connection and must read as one sentence with
// no library names in it.
TEST(LibraryWords, JacksInternalLinesBecomeOneLineAboutTheServer) {
    const char* lost[] = {"JackSocketClientChannel read fail",
                          "Cannot read socket fd = 5 err = Success", "CheckRes error",
                          "JackClient::Execute error name = Corvala",
                          "Could not read result type = 22"};
    for (const char* line : lost) {
        const PlayerLine said = jackLineInPlayerWords(line);
        EXPECT_EQ(said.text, "JACK: the connection to the JACK server was lost") << line;
        // Sharing the first line's kind makes all five one cause, so repeats of any of them
        // collapse together.
        EXPECT_EQ(said.kind, jackLineInPlayerWords(lost[0]).kind) << line;
    }
    // A line matching none of the known ones still gets a general sentence about the server.
    const PlayerLine other = jackLineInPlayerWords("JackEngine::XRun: client = x was not finished");
    EXPECT_EQ(other.text, "JACK: the JACK server reported a problem");
    // The check is case-sensitive: "JACK" is allowed, but the library's own names, such as
    // "JackEngine", must not leak.
    EXPECT_EQ(other.text.find("Jack"), std::string::npos);
}

} // namespace
