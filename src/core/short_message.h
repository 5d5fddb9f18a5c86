#pragma once
// MIDI short messages as bytes on the wire.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace corvala::live {

struct ShortMessage {
    std::array<uint8_t, 3> bytes{};
    uint8_t length = 0;
};

// Wire length of a message with this status byte: 1..3, or 0 when the status
// does not start a short message (data bytes, sysex 0xF0 and its end 0xF7).
int shortMessageLength(int status);

// The bytes for a status and two data values, of the length the status needs.
// Empty when the status is not 128..255, is not a short message, or a data
// value that goes on the wire is outside 0..127.
std::optional<ShortMessage> encodeShortMessage(int status, int data1, int data2);

} // namespace corvala::live
