/*
 * Turns MIDI messages into the words the monitor shows. describe fills the four MessageText fields
 * according to the message kind, and uses noteName for note numbers.
 */
#include "core/midi_text.h"

#include <array>

namespace corvala::midi {

std::string noteName(int note) {
    static constexpr std::array<const char*, 12> kNames{"C",  "C#", "D",  "D#", "E",  "F",
                                                        "F#", "G",  "G#", "A",  "A#", "B"};
    // A number outside 0..127 shows as itself after a question mark, so 128 gives "?128".
    if (note < 0 || note >= kNotes) return "?" + std::to_string(note);
    // The octave is note/12 - 1, so 60 gives C4 and 40 gives E2 (40%12 = 4 is E, and 40/12 - 1 =
    // 2).
    return std::string(kNames[static_cast<size_t>(note % 12)]) + std::to_string(note / 12 - 1);
}

MessageText describe(const Message& m) {
    MessageText t;
    if (m.isChannelMessage()) t.channel = std::to_string(m.channel() + 1);
    switch (m.kind()) {
    case kNoteOn:
    case kNoteOff:
        // A note-on with velocity 0 is listed as a note-off, because isRelease counts it as one.
        t.kind = m.isRelease() ? "Note off" : "Note on";
        t.note = noteName(m.data1);
        t.value = std::to_string(m.data2);
        break;
    case kPolyPressure:
        t.kind = "Poly pressure";
        t.note = noteName(m.data1);
        t.value = std::to_string(m.data2);
        break;
    case kControlChange:
        t.kind = "Controller";
        t.value = std::to_string(m.data1) + " = " + std::to_string(m.data2);
        break;
    case kProgramChange:
        t.kind = "Program";
        t.value = std::to_string(m.data1);
        break;
    case kChannelPressure:
        t.kind = "Pressure";
        t.value = std::to_string(m.data1);
        break;
    case kPitchBend:
        t.kind = "Pitch bend";
        // The value has fourteen bits, data2 high and data1 low, centred on 0. With data1 0 and
        // data2 64, 64<<7 = 8192 shows as 0, and the range is -8192..8191.
        t.value = std::to_string(((m.data2 & 0x7F) << 7 | (m.data1 & 0x7F)) - 8192);
        break;
    case kTimingClock:
        t.kind = "Clock";
        break;
    case kActiveSensing:
        t.kind = "Active sensing";
        break;
    default:
        t.kind = "Status " + std::to_string(m.status);
        t.value = std::to_string(m.data1) + " " + std::to_string(m.data2);
        break;
    }
    return t;
}

} // namespace corvala::midi
