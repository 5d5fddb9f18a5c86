#pragma once
#include <cstdint>
#include <optional>

namespace corvala::live {

// The retuned note: offset + (capo + note), rounded half to even. Empty when
// the result does not fit a 16-bit signed value. The result is not limited
// to the MIDI note range.
std::optional<int16_t> retunedNote(double offset, int capo, int note);

// The note to send for a received one: the retuned note, or kNoPitch when
// it does not exist. Whatever is outside 0..127 is never sent (a note-on
// that would be is counted), so a note is never sent at its old pitch.
inline constexpr int16_t kNoPitch = INT16_MIN;
int16_t sentNote(double offset, int capo, int note);

} // namespace corvala::live
