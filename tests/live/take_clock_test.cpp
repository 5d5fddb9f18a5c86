// The take's clock: frames where the input has them, wall-clock time where it
// has none, and a new frame clock counted from its first message's time.
#include <gtest/gtest.h>

#include <vector>

#include "engine/live/take_clock.h"

using corvala::live::Arrival;
using corvala::live::TakeClock;

TEST(TakeClock, PlacesFramedArrivalsByFramesAndTheRestByTheWallClock) {
    struct Case {
        Arrival arrival;
        double ms;
    };
    const std::vector<Case> take{
        {{100}, 100},                           // no frames: its own time
        {{205, 4'000'000'000u, 48000, 1}, 205}, // the frame clock's first: its own time
        {{290, 4'000'004'800u, 48000, 1}, 305}, // 4,800 frames later, whatever the wall says
        // The 32-bit frame clock wrapped: 2^32 - 4,000,004,800 + 4,800 frames on.
        {{400, 4'800u, 48000, 1}, 305 + 294'967'296.0 / 48},
        {{500}, 500},                   // no frames between
        {{600, 9'600u, 48000, 2}, 600}, // a new client: its frames count afresh
        {{700, 14'400u, 48000, 2}, 700},
        {{710, 14'400u, 44100, 2}, 710}, // another rate: afresh too
    };
    TakeClock clock;
    for (size_t i = 0; i < take.size(); ++i)
        EXPECT_DOUBLE_EQ(clock.msOf(take[i].arrival), take[i].ms) << "arrival " << i;

    clock.restart();
    EXPECT_DOUBLE_EQ(clock.msOf({800, 19'200u, 44100, 2}), 800) << "a new take starts afresh";
}
