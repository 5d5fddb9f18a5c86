#pragma once
// Channel messages as the bytes the in-memory devices take and give, built
// from core/midi.h's names: noteOn(2, 64, 90) is {0x92, 64, 90}. Channels
// count from 0, as the strips do.
#include <cstdint>
#include <vector>

#include "core/midi.h"

namespace corvala::testing {

using Bytes = std::vector<uint8_t>;

// A channel message's bytes: two for program change and channel pressure,
// three for the others.
inline Bytes wire(const midi::Message& m) {
    Bytes bytes{static_cast<uint8_t>(m.status), static_cast<uint8_t>(m.data1)};
    if (midi::channelDataLength(m.status) == 2) bytes.push_back(static_cast<uint8_t>(m.data2));
    return bytes;
}

inline Bytes noteOn(int channel, int note, int velocity) {
    return wire(midi::Message::noteOn(channel, note, velocity));
}
inline Bytes noteOff(int channel, int note, int velocity = 0) {
    return wire(midi::Message::noteOff(channel, note, velocity));
}
inline Bytes controlChange(int channel, int controller, int value) {
    return wire(midi::Message::controlChange(channel, controller, value));
}
inline Bytes programChange(int channel, int program) {
    return wire(midi::Message::programChange(channel, program));
}
// Pitch bend with its 14-bit value as low and high seven bits.
inline Bytes pitchBend(int channel, int low, int high) {
    return {static_cast<uint8_t>(midi::kPitchBend | channel), static_cast<uint8_t>(low),
            static_cast<uint8_t>(high)};
}
inline Bytes channelPressure(int channel, int value) {
    return {static_cast<uint8_t>(midi::kChannelPressure | channel), static_cast<uint8_t>(value)};
}
inline Bytes polyPressure(int channel, int note, int value) {
    return {static_cast<uint8_t>(midi::kPolyPressure | channel), static_cast<uint8_t>(note),
            static_cast<uint8_t>(value)};
}

} // namespace corvala::testing
