#pragma once
#include <chrono>
#include <cstdint>

namespace corvala::live {

// The one clock of the MIDI ports: whole milliseconds on the steady clock,
// counted from the start of the program. Any thread; no allocation.
int64_t steadyMs();

// The steady-clock instant of a steadyMs() reading (may be fractional).
std::chrono::steady_clock::time_point steadyInstant(double ms);

// An instant as the outputs' queues keep it: microseconds on steadyMs()'s
// clock, at least 1; the zero time_point (meaning "at once") gives 0.
int64_t steadyUsOf(std::chrono::steady_clock::time_point instant);
// The instant of such a reading.
std::chrono::steady_clock::time_point steadyInstantOfUs(int64_t us);

} // namespace corvala::live
