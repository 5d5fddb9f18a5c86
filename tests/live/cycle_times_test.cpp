// A cycle's map between JACK's clock and its frames: instants before the
// cycle and far after it, and a cycle whose times run backwards (as JACK
// gives them after a server missed its cycles).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/live/jack/cycle_times.h"

using corvala::live::CycleTimes;

TEST(CycleTimes, MapsInstantsBeforeWithinAndAfterTheCycleInSignedArithmetic) {
    constexpr uint64_t kStart = 10'000'000;
    // 64 frames at 48 kHz last 1,333 µs.
    const CycleTimes steady{1000, kStart, kStart + 1333, 64, 48000};
    const CycleTimes backwards{1000, kStart, kStart - 70'000, 64, 48000};
    const CycleTimes wrapping{4'294'967'200u, kStart, kStart + 1333, 64, 48000};
    struct Case {
        const CycleTimes& cycle;
        int64_t usFromStart;
        int64_t frameFromFirst;
    };
    const std::vector<Case> cases{
        {steady, 0, 0},
        {steady, 666, 32},
        {steady, 1333, 64},
        {steady, -2'000, -96},      // due already: before the cycle, not anywhere
        {steady, 100'000, 4801},    // far ahead: stays for its own cycle
        {backwards, 666, 32},       // the nominal length, not JACK's backwards one
        {backwards, 100'000, 4801}, // still ahead, not before the cycle
        {backwards, -25'000, -1200},
        {wrapping, 1333, 64}, // the 32-bit frame clock wraps
        {wrapping, -1333, -64},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const uint32_t frame = c.cycle.frameAt(kStart + static_cast<uint64_t>(c.usFromStart));
        EXPECT_EQ(static_cast<int32_t>(frame - c.cycle.frame), c.frameFromFirst) << "case " << i;
        // And back, to within the microsecond rounding of a frame (21 µs).
        const auto us = static_cast<int64_t>(c.cycle.usAt(frame) - kStart);
        EXPECT_NEAR(static_cast<double>(us), static_cast<double>(c.usFromStart), 21)
            << "case " << i;
    }
}
