#pragma once
#include <string>

namespace corvala::presets {

// The capo amount as shown above and below its slider: one blank before zero
// and positive values (" 0", " 5"), a minus before negative ones ("-2").
inline std::string capoDisplay(int value) {
    return value < 0 ? std::to_string(value) : " " + std::to_string(value);
}

// The capo range in semitones.
constexpr int kCapoMin = -36;
constexpr int kCapoMax = 36;

} // namespace corvala::presets
