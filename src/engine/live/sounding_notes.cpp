#include "engine/live/sounding_notes.h"

namespace corvala::live {

void SoundingNotes::sent(const ShortMessage& m) {
    const int kind = m.bytes[0] & 0xF0;
    auto& channel = notes_[m.bytes[0] & 0x0F];
    if (kind == 0x90 && m.bytes[2] > 0)
        channel.set(m.bytes[1]);
    else if (kind == 0x90 || kind == 0x80)
        channel.reset(m.bytes[1]);
    else if (kind == 0xB0 && (m.bytes[1] == 120 || m.bytes[1] == 123)) // all sound / notes off
        channel.reset();
}

std::vector<ShortMessage> SoundingNotes::releaseAll() {
    std::vector<ShortMessage> releases;
    for (int ch = 0; ch < 16; ++ch)
        for (int note = 0; note < 128; ++note)
            if (notes_[ch].test(note))
                releases.push_back(
                    {{static_cast<uint8_t>(0x80 | ch), static_cast<uint8_t>(note), 0}, 3});
    for (auto& channel : notes_)
        channel.reset();
    return releases;
}

bool SoundingNotes::empty() const {
    for (const auto& channel : notes_)
        if (channel.any()) return false;
    return true;
}

} // namespace corvala::live
