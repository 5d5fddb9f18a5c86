#pragma once
#include <cstdint>
#include <optional>

namespace corvala::live {

// The retuned note: offset + (capo + note), rounded half to even. Empty when
// the result does not fit a 16-bit signed value (the note then goes on
// unshifted). The result is not limited to the MIDI note range.
std::optional<int16_t> retunedNote(double offset, int capo, int note);

} // namespace corvala::live
