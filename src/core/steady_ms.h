#pragma once
#include <chrono>
#include <cstdint>

namespace corvala::live {

// The one clock of the MIDI ports: whole milliseconds on the steady clock,
// counted from the start of the program. Any thread; no allocation.
int64_t steadyMs();

// The steady-clock instant of a steadyMs() reading (may be fractional).
std::chrono::steady_clock::time_point steadyInstant(double ms);

} // namespace corvala::live
