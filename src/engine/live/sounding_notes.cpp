/*
 * Records which notes an output has sounding: for each of 16 channels, a 128-bit set held in two
 * atomic words. sent sets or clears bits from each outgoing message. releaseAll turns the set bits
 * into note-offs and clears them, and empty tests whether any bit is set.
 */
#include "engine/live/sounding_notes.h"

#include "core/midi.h"

namespace corvala::live {

void SoundingNotes::sent(const ShortMessage& m) {
    const int kind = midi::kindOf(m.bytes[0]);
    auto& channel = notes_[midi::channelOf(m.bytes[0])];
    // Bit 6 of the note picks the word and the low six bits pick the bit. Example: note 70 is word
    // 1, bit 6.
    auto& word = channel[m.bytes[1] >> 6];
    const uint64_t bit = uint64_t{1} << (m.bytes[1] & 63);
    // A note-on with velocity 0 falls through to the clear below, as a release.
    if (kind == midi::kNoteOn && m.bytes[2] > 0)
        word.fetch_or(bit, std::memory_order_relaxed);
    else if (kind == midi::kNoteOn || kind == midi::kNoteOff)
        word.fetch_and(~bit, std::memory_order_relaxed);
    else if (kind == midi::kControlChange &&
             (m.bytes[1] == midi::kAllSoundOff || m.bytes[1] == midi::kAllNotesOff))
        for (auto& w : channel) // all sound / all notes off
            w.store(0, std::memory_order_relaxed);
}

std::vector<ShortMessage> SoundingNotes::releaseAll() {
    std::vector<ShortMessage> releases;
    for (int ch = 0; ch < 16; ++ch)
        for (int half = 0; half < 2; ++half) {
            // exchange reads and clears in one step: a bit set concurrently either appears in this
            // result or stays set.
            const uint64_t bits = notes_[ch][half].exchange(0, std::memory_order_relaxed);
            for (int i = 0; i < 64; ++i)
                if (bits >> i & 1)
                    releases.push_back({{static_cast<uint8_t>(midi::kNoteOff | ch),
                                         static_cast<uint8_t>(half * 64 + i), 0},
                                        3});
        }
    return releases;
}

bool SoundingNotes::empty() const {
    for (const auto& channel : notes_)
        for (const auto& w : channel)
            if (w.load(std::memory_order_relaxed)) return false;
    return true;
}

} // namespace corvala::live
