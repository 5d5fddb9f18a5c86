#pragma once
// Turns file ticks into milliseconds, following the tempo changes (FF 51) of
// every track of a file, as formats 0 and 1 intend. An SMPTE division runs at
// its fixed frame rate and ignores tempo events.
//
// Threads: built on any thread; const members may be called from several.
#include <cstdint>
#include <vector>

#include "engine/media/smf_codec.h"

namespace corvala::media {

inline constexpr uint32_t kDefaultMicrosPerQuarter = 500000; // 120 beats per minute

class TempoMap {
  public:
    explicit TempoMap(const SmfFile& file);

    // Milliseconds from the start of the file to an absolute tick.
    double toMs(uint64_t tick) const;

  private:
    struct Segment {
        uint64_t tick;    // where this tempo starts
        double ms;        // time of that tick
        double msPerTick; // rate from there on
    };
    std::vector<Segment> segments_; // sorted by tick, never empty
};

} // namespace corvala::media
