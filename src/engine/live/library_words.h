#pragma once
// The lines the sound libraries log (FluidSynth, JACK) in the player's words:
// channels counted from 1 as in the window, no names of the libraries'
// internals. Pure; any thread.
#include <string>
#include <string_view>

namespace corvala::live {

struct PlayerLine {
    std::string kind;  // lines of one kind count as one problem
    std::string text;  // what the player reads
    bool once = false; // said once per kind for the whole run, not again
};

// A FluidSynth log line, as the built-in synthesizer's problem.
PlayerLine synthLineInPlayerWords(std::string_view line);

// A line of JACK's library, as a problem with the JACK server.
PlayerLine jackLineInPlayerWords(std::string_view line);

} // namespace corvala::live
