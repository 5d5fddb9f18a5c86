/*
 * Checks the text forms of MIDI values. noteName turns a note number into a name, with middle C
 * (60) as C4. describe splits a Message into channel, kind, note and value strings, and each of
 * those strings is compared on its own.
 */
#include <gtest/gtest.h>

#include "core/midi_text.h"

namespace corvala::midi {
namespace {

TEST(MidiText, NoteNamesPutMiddleCAtC4) {
    // The ends of the MIDI range are 0 = C-1 and 127 = G9; 128 lies outside it and reads as ?128
    // instead of a name.
    const struct {
        int note;
        const char* name;
    } cases[] = {{60, "C4"},  {40, "E2"}, {54, "F#3"},  {0, "C-1"},
                 {127, "G9"}, {64, "E4"}, {128, "?128"}};
    for (const auto& c : cases)
        EXPECT_EQ(noteName(c.note), c.name) << c.note;
}

TEST(MidiText, EachKindInWords) {
    const struct {
        Message m;
        const char *channel, *kind, *note, *value;
    } cases[] = {
        {Message::noteOn(0, 40, 100), "1", "Note on", "E2", "100"},
        {Message::noteOn(5, 40, 0), "6", "Note off", "E2", "0"},
        {Message::noteOff(15, 61, 64), "16", "Note off", "C#4", "64"},
        {Message{0xA2, 52, 30}, "3", "Poly pressure", "E3", "30"},
        {Message::controlChange(1, 7, 100), "2", "Controller", "", "7 = 100"},
        {Message::programChange(9, 25), "10", "Program", "", "25"},
        {Message{0xD0, 90, 0}, "1", "Pressure", "", "90"},
        {Message{0xE0, 0, 64}, "1", "Pitch bend", "", "0"},
        {Message{0xE3, 0, 0}, "4", "Pitch bend", "", "-8192"},
        {Message{0xE0, 127, 127}, "1", "Pitch bend", "", "8191"},
        {Message{0xF8, 0, 0}, "", "Clock", "", ""},
    };
    // Channels print one-based, so low nibble 5 reads as 6. A note-on of velocity 0 reads as Note
    // off. Pitch bend takes data1 as the low seven bits and data2 as the high ones, centred on
    // 8192: 0,64 gives 0; 0,0 gives -8192; 127,127 gives 16383 - 8192 = 8191. Clock has no
    // channel.
    for (const auto& c : cases) {
        const MessageText t = describe(c.m);
        EXPECT_EQ(t.channel, c.channel) << c.kind;
        EXPECT_EQ(t.kind, c.kind);
        EXPECT_EQ(t.note, c.note) << c.kind;
        EXPECT_EQ(t.value, c.value) << c.kind;
    }
}

} // namespace
} // namespace corvala::midi
