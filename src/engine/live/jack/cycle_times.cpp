/*
 * Maps between JACK microseconds and frames by linear interpolation across the cycle, taking
 * differences as signed so instants or frames before the cycle map backwards instead of wrapping.
 */
#include "engine/live/jack/cycle_times.h"

#include <cmath>

namespace corvala::live {

uint64_t CycleTimes::endUs() const {
    if (static_cast<int64_t>(nextUs - startUs) > 0) return nextUs;
    // Nominal end, e.g. 256 frames at 48000 Hz gives startUs + 5333.
    return startUs + static_cast<uint64_t>(std::llround(1e6 * frames / frameRate));
}

uint32_t CycleTimes::frameAt(uint64_t us) const {
    const auto span = static_cast<double>(endUs() - startUs);
    const auto since = static_cast<double>(static_cast<int64_t>(us - startUs));
    return frame + static_cast<uint32_t>(std::llround(since * frames / span));
}

uint64_t CycleTimes::usAt(uint32_t f) const {
    const auto span = static_cast<double>(endUs() - startUs);
    const auto since = static_cast<double>(static_cast<int32_t>(f - frame));
    return startUs + static_cast<uint64_t>(std::llround(since * span / frames));
}

} // namespace corvala::live
