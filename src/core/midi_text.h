#pragma once
// MIDI messages in words, as the monitor lists them: note names with sharps
// and middle C as C4 (note 40 is E2), kinds by name, values as players read
// them (pitch bend centred on 0).
//
// Threads: any (pure functions).
#include <string>

#include "core/midi.h"

namespace corvala::midi {

std::string noteName(int note);

struct MessageText {
    std::string channel; // "1".."16", or "" for a system message
    std::string kind;    // "Note on", "Note off", "Controller", …
    std::string note;    // "E2" for note messages and polyphonic pressure, else ""
    std::string value;   // velocity, controller "7 = 100", program, bend, …
};

MessageText describe(const Message& m);

} // namespace corvala::midi
