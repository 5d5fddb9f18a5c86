/*
 * Estimates the steady clock's lead over JACK's clock by bracketing one jack_get_time() between
 * two steady readings.
 */
#include "engine/live/jack/jack_clock_offset.h"

#include <jack/jack.h>

#include <chrono>
#include <limits>

namespace corvala::live {

namespace {
int64_t steadyNowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

int64_t steadyAheadOfJackUs() {
    constexpr int kTries = 16;
    constexpr int64_t kCloseEnoughUs = 2;
    int64_t offset = 0;
    int64_t narrowest = std::numeric_limits<int64_t>::max();
    // Stops after 16 tries or once a bracket is 2 µs wide or narrower; only the narrowest bracket
    // sets the offset.
    for (int i = 0; i < kTries && narrowest > kCloseEnoughUs; ++i) {
        const int64_t before = steadyNowUs();
        const auto jack = static_cast<int64_t>(jack_get_time());
        const int64_t after = steadyNowUs();
        if (after - before < narrowest) {
            narrowest = after - before;
            // The bracket's midpoint stands for the JACK reading's instant, e.g. before 1000,
            // after 1004, jack 300 gives 702.
            offset = before + (after - before) / 2 - jack;
        }
    }
    return offset;
}

} // namespace corvala::live
