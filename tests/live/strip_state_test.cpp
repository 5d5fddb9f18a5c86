// The strips' published state: a reader racing the window's publishes always
// sees one whole publish, never half of two.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/live/strip_state.h"

using corvala::live::kStrips;
using corvala::live::StripState;
using corvala::live::StripStateCell;

TEST(StripStateCell, AReaderSeesOnlyWholePublishes) {
    StripStateCell cell;
    std::atomic<bool> done{false};
    std::atomic<long> torn{0}, reads{0};
    std::thread reader([&] {
        while (!done.load(std::memory_order_relaxed)) {
            const StripState s = cell.read();
            // A whole publish k has capo equal to every offset, and active set exactly when k is
            // odd; fields taken from two different publishes break one of these, e.g. capo 5
            // beside offset 6.
            bool whole = s.capo == static_cast<int>(s.offset[0]);
            for (int i = 0; i < kStrips; ++i)
                whole = whole && s.offset[i] == s.offset[0] && s.active[i] == (s.capo % 2 == 1);
            if (!whole) torn.fetch_add(1);
            reads.fetch_add(1);
        }
    });
    // Publishing goes on past 200000 until the reader has read 1000 times, so a slow-starting
    // reader still races real publishes.
    for (int k = 0; k < 200000 || reads.load() < 1000; ++k) {
        StripState s;
        s.offset.fill(k);
        s.active.fill(k % 2 == 1);
        s.capo = k;
        cell.publish(s);
    }
    done = true;
    // Joining first makes torn final before it is checked.
    reader.join();
    EXPECT_EQ(torn.load(), 0);
}
