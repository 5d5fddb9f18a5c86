#pragma once
#include <span>
#include <string_view>

namespace corvala::presets {

// The 128 General MIDI instrument names; the index is the program number.
std::span<const std::string_view> gmInstrumentNames();

// The program change that sets strip's channel (0..15) to program.
struct ProgramChange {
    int status, program, data2;
};
constexpr ProgramChange programChange(int strip, int program) {
    return {192 + strip, program, 0};
}

} // namespace corvala::presets
