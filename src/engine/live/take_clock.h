#pragma once
// The times a take gives the messages it records, in milliseconds on
// steadyMs()'s scale. A message that arrived on a frame clock (a JACK input)
// is placed by the frames since the take's previous message of that clock:
// the frames are what the sender's timing is counted in, while JACK's
// wall-clock estimate of a frame jumps at each xrun. A message without
// frames keeps its wall-clock time, and so does the first message of a frame
// clock (the take's first, or the first after the server came back), from
// which the frames count on. GUI thread only.
#include <cstdint>

#include "engine/live/arrival.h"

namespace corvala::live {

class TakeClock {
  public:
    // A new take: the next message with frames starts from its own time.
    void restart() { framed_ = false; }
    double msOf(const Arrival& arrival);

  private:
    bool framed_ = false;
    uint32_t frameClock_ = 0, frameRate_ = 0;
    uint32_t lastFrame_ = 0;
    double lastMs_ = 0;
};

} // namespace corvala::live
