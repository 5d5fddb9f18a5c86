#pragma once
#include <span>
#include <string_view>

namespace corvala::presets {

// The 128 General MIDI instrument names; the index is the program number.
std::span<const std::string_view> gmInstrumentNames();

} // namespace corvala::presets
