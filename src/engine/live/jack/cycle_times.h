#pragma once
// One cycle's map between JACK's clock (microseconds, jack_get_time) and its
// frames, as jack_get_cycle_times gives it, done in signed arithmetic. JACK's
// own jack_time_to_frames subtracts unsigned: an instant before the cycle's
// start (a message due already) maps to a frame anywhere, and a message put
// far ahead of its turn holds back every later one behind it. In the cycle
// after a server missed its cycles, JACK's times may run backwards (the next
// cycle's start before this one's); the cycle's nominal length is taken
// then, so messages due later stay for later. Any thread; no system call.
#include <cstdint>

namespace corvala::live {

struct CycleTimes {
    uint32_t frame = 0;     // the cycle's first frame
    uint64_t startUs = 0;   // JACK's instant of that frame
    uint64_t nextUs = 0;    // JACK's instant of the next cycle's first frame
    uint32_t frames = 0;    // the cycle's length
    uint32_t frameRate = 0; // frames a second

    // nextUs, or the nominal end where JACK's times run backwards.
    uint64_t endUs() const;
    uint32_t frameAt(uint64_t us) const;
    uint64_t usAt(uint32_t frame) const;
};

} // namespace corvala::live
