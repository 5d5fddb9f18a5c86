#pragma once
#include <array>
#include <span>
#include <string>
#include <string_view>

namespace corvala::presets {

// One named tuning: the offset text for each of the six string strips,
// string 1 (high e, strip 0) to string 6 (low E, strip 5).
struct TuningPreset {
    std::string_view text;
    std::array<std::string_view, 6> offsets;
};

std::span<const TuningPreset> tuningPresets();

// The window caption after choosing a preset: the first seven characters of
// the current caption, ": ", and the preset's text.
std::string presetCaption(std::string_view currentCaption, std::string_view presetText);

} // namespace corvala::presets
