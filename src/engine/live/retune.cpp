#include "engine/live/retune.h"

#include <cfenv>
#include <cmath>

namespace corvala::live {

std::optional<int16_t> retunedNote(double offset, int capo, int note) {
    const double sum = offset + static_cast<double>(capo + note);
    // nearbyint rounds half to even in the default rounding mode.
    const double rounded = std::nearbyint(sum);
    if (!(rounded >= INT16_MIN && rounded <= INT16_MAX)) return std::nullopt;
    return static_cast<int16_t>(rounded);
}

int16_t sentNote(double offset, int capo, int note) {
    return retunedNote(offset, capo, note).value_or(kNoPitch);
}

} // namespace corvala::live
