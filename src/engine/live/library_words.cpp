/*
 * Turns FluidSynth and JACK log lines into a kind key and a sentence for the player. A synthesizer
 * line is first matched against two known formats with their numbers parsed out, then by keywords.
 * Anything left becomes "FluidSynth " plus withoutNumbers of the line, with the raw line as its
 * text. A JACK line is sorted into a lost connection or another problem by substrings.
 */
#include "engine/live/library_words.h"

#include <cstdio>

#include "core/rate_limited_log.h"

namespace corvala::live {

namespace {

bool has(std::string_view line, std::string_view part) {
    return line.find(part) != std::string_view::npos;
}

// "kit" on the drum bank, "program" elsewhere, as the window numbers them.
std::string sound(int bank, int program) {
    // Bank 128 is taken as the drum bank: bank 128 with program 5 gives "drum kit 5", and bank 0
    // gives "program 5".
    return (bank == 128 ? "drum kit " : "program ") + std::to_string(program);
}

} // namespace

PlayerLine synthLineInPlayerWords(std::string_view line) {
    const std::string text(line);
    int channel = 0, bank = 0, program = 0, usedBank = 0, usedProgram = 0;
    // sscanf returns how many fields it filled, so only all five count as a match; a line that
    // stops early falls through to the later checks.
    if (std::sscanf(text.c_str(),
                    "Instrument not found on channel %d [bank=%d prog=%d], substituted "
                    "[bank=%d prog=%d]",
                    &channel, &bank, &program, &usedBank, &usedProgram) == 5) {
        // The kind keeps the raw channel, bank and program, so each missing sound is its own
        // problem, said once. The text adds 1, so channel 9 reads as channel 10.
        return {"instrument " + std::to_string(channel) + " " + std::to_string(bank) + " " +
                    std::to_string(program),
                "built-in synthesizer: its SoundFont has no " + sound(bank, program) +
                    " for channel " + std::to_string(channel + 1) + "; it plays " +
                    sound(usedBank, usedProgram) + " instead",
                true};
    }
    if (std::sscanf(text.c_str(), "No preset found on channel %d [bank=%d prog=%d]", &channel,
                    &bank, &program) == 3) {
        return {"preset " + std::to_string(channel) + " " + std::to_string(bank) + " " +
                    std::to_string(program),
                "built-in synthesizer: its SoundFont has no " + sound(bank, program) +
                    " for channel " + std::to_string(channel + 1) + "; that channel is silent",
                true};
    }
    // The checks run in order, so a line that names both a queue and voices counts as a queue
    // problem.
    if (has(line, "Ringbuffer") || has(line, "ringbuffer") || has(line, "queue"))
        return {"queue", "built-in synthesizer: too many messages at once; some were dropped"};
    if (has(line, "allocate") || has(line, "voice") || has(line, "polyphony"))
        return {"voices", "built-in synthesizer: too many notes at once; some were not played"};
    return {"FluidSynth " + withoutNumbers(line), "built-in synthesizer: " + text};
}

PlayerLine jackLineInPlayerWords(std::string_view line) {
    // What the library says as its server goes away or stops answering: its
    // channels, sockets and requests failing one after another.
    for (std::string_view lost : {"socket", "Socket", "read fail", "write fail", "CheckRes",
                                  "Execute", "zombie", "Could not read", "request channel"})
        if (has(line, lost))
            return {"JACK connection", "JACK: the connection to the JACK server was lost"};
    // Every unmatched JACK line shares this one kind, so they count as a single problem.
    return {"JACK other", "JACK: the JACK server reported a problem"};
}

} // namespace corvala::live
