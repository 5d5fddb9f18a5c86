#pragma once
#include <cstdint>

namespace corvala::live {

// When an input message arrived. Every device gives the steady clock's
// reading; a JACK input also the frame it arrived at on its server's frame
// clock, which is what a take is aligned to (JACK's wall-clock estimate of a
// frame moves at each xrun).
struct Arrival {
    int64_t ms = 0;          // steadyMs() units
    uint32_t frame = 0;      // absolute frame on the server's clock
    uint32_t frameRate = 0;  // frames a second; 0 when the device has no frame clock
    uint32_t frameClock = 0; // which frame clock: a new one each time the client opens
    bool framed() const { return frameRate != 0; }
};

} // namespace corvala::live
