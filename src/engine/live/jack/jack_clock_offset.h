#pragma once
#include <cstdint>

namespace corvala::live {

// How far the steady clock (its time since epoch) is ahead of JACK's clock
// (jack_get_time), in microseconds. Read between two steady readings, the
// closest pair of a few tries: a thread preempted between the two clocks'
// readings would otherwise fix an offset that is wrong by the preemption for
// as long as it is used (every timed message of a client's life). Needs a
// JACK client open in the process; not on a realtime thread.
int64_t steadyAheadOfJackUs();

} // namespace corvala::live
