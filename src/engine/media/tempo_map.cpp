/*
 * Builds a piecewise-linear map from ticks to milliseconds. The constructor gathers the tempo
 * events of all tracks, sorts them by tick and turns them into segments whose start time is
 * already summed. toMs then needs only a binary search and one multiply.
 */
#include "engine/media/tempo_map.h"

#include <algorithm>
#include <utility>

namespace corvala::media {

namespace {

double smpteMsPerTick(uint16_t division) {
    // The high byte holds the frame rate as a negative number: for division 0xE728 it is -25, so
    // 25 fps, and the low byte gives 40 ticks a frame, so 1000 / (25 × 40) = 1 ms a tick; 29 is
    // taken as 30000/1001.
    const int framesPerSecond = -static_cast<int8_t>(division >> 8);
    const double fps = framesPerSecond == 29 ? 30000.0 / 1001.0 : framesPerSecond;
    const int ticksPerFrame = division & 0xFF;
    // A zero frame rate or zero ticks a frame gives 0, and every tick then maps to 0 ms.
    return fps > 0 && ticksPerFrame > 0 ? 1000.0 / (fps * ticksPerFrame) : 0.0;
}

} // namespace

TempoMap::TempoMap(const SmfFile& file) {
    if ((file.division & 0x8000u) != 0) {
        segments_.push_back({0, 0.0, smpteMsPerTick(file.division)});
        return;
    }
    // Division 0 is read as one tick a quarter, so msPerTick never divides by zero.
    const double ticksPerQuarter = file.division == 0 ? 1.0 : file.division;
    // At 480 ticks a quarter, the default 500000 µs gives 500000 / 1000 / 480 ≈ 1.042 ms a tick.
    auto msPerTick = [&](uint32_t micros) { return micros / 1000.0 / ticksPerQuarter; };

    // (tick, microseconds per quarter) of every tempo event, from all tracks.
    std::vector<std::pair<uint64_t, uint32_t>> changes;
    for (const SmfTrack& track : file.tracks) {
        uint64_t tick = 0;
        for (const SmfEvent& event : track.events) {
            tick += event.delta;
            if (event.status == kSmfMeta && event.metaType == kMetaTempo &&
                event.payload.size() == 3) {
                const auto& p = event.payload;
                changes.emplace_back(tick, (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2]);
            }
        }
    }
    // Stable, so of two changes at one tick the later in file order wins.
    std::stable_sort(changes.begin(), changes.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });

    segments_.push_back({0, 0.0, msPerTick(kDefaultMicrosPerQuarter)});
    for (const auto& [tick, micros] : changes) {
        Segment& last = segments_.back();
        // A change at the tick of the last segment, such as one at tick 0, replaces that segment's
        // rate instead of adding an empty one, so segment ticks stay strictly increasing for
        // upper_bound.
        if (tick == last.tick) {
            last.msPerTick = msPerTick(micros);
        } else {
            // At 480 ticks a quarter under the default tempo, a change at tick 960 starts at 0 +
            // 960 × 1.042 ≈ 1000 ms.
            const double ms = last.ms + static_cast<double>(tick - last.tick) * last.msPerTick;
            segments_.push_back({tick, ms, msPerTick(micros)});
        }
    }
}

double TempoMap::toMs(uint64_t tick) const {
    auto after = std::upper_bound(segments_.begin(), segments_.end(), tick,
                                  [](uint64_t t, const Segment& s) { return t < s.tick; });
    // The first segment starts at tick 0, so upper_bound never returns begin and prev is always
    // valid. With a segment at 960 ms 1000 and rate 0.521, tick 1440 gives 1000 + 480 × 0.521 ≈
    // 1250 ms.
    const Segment& s = *std::prev(after);
    return s.ms + static_cast<double>(tick - s.tick) * s.msPerTick;
}

} // namespace corvala::media
