/*
 * Keeps one origin, taken during static initialisation, and converts between steady-clock instants
 * and millisecond or microsecond counts measured from it.
 */
#include "core/steady_ms.h"

namespace corvala::live {

namespace {
const std::chrono::steady_clock::time_point origin = std::chrono::steady_clock::now();
}

int64_t steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 origin)
        .count();
}

std::chrono::steady_clock::time_point steadyInstant(double ms) {
    // Fractional milliseconds are kept, so 1.5 gives an instant 1.5 ms after the origin.
    return origin + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                        std::chrono::duration<double, std::milli>(ms));
}

int64_t steadyUsOf(std::chrono::steady_clock::time_point instant) {
    if (instant == std::chrono::steady_clock::time_point{}) return 0;
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(instant - origin).count();
    // Instants at or before the origin clamp to 1, so that 0 keeps meaning "at once".
    return us < 1 ? 1 : us;
}

std::chrono::steady_clock::time_point steadyInstantOfUs(int64_t us) {
    return origin + std::chrono::microseconds(us);
}

} // namespace corvala::live
