// The input queue's hand-off between the device thread and the window: a
// message pushed while the consumer is starting to drain must either be seen
// by that drain or wake the consumer again. A message left waiting until the
// next one arrives is a note that sounds only when its release comes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <random>
#include <thread>

#include "engine/live/input_queue.h"

namespace corvala::live {
namespace {

void relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

struct HandOff {
    InputQueue queue;
    std::atomic<uint64_t> wakes{0};    // the eventfd the producer writes
    std::atomic<uint64_t> consumed{0}; // messages the consumer has popped
    std::atomic<bool> stop{false};
    // The wake-up count the consumer had handled when it went idle, or none
    // while it is draining.
    static constexpr uint64_t kBusy = ~uint64_t{0};
    std::atomic<uint64_t> idleAfter{kBusy};

    // The pump's loop: wait for a wake-up, start draining, pop until empty.
    void consume() {
        uint64_t seen = 0;
        for (;;) {
            uint64_t now;
            int spins = 0;
            idleAfter.store(seen, std::memory_order_release);
            while ((now = wakes.load(std::memory_order_acquire)) == seen) {
                if (stop.load(std::memory_order_acquire)) return;
                if (++spins > 64) std::this_thread::yield();
                relax();
            }
            idleAfter.store(kBusy, std::memory_order_relaxed);
            seen = now;
            queue.draining();
            while (queue.size() > 0) {
                queue.pop();
                consumed.fetch_add(1, std::memory_order_release);
            }
        }
    }

    // Producer thread, between pushes: the consumer sleeps with no wake-up
    // owed while messages wait. Nothing will ever take them.
    bool stranded() const {
        return idleAfter.load(std::memory_order_acquire) == wakes.load(std::memory_order_relaxed) &&
               queue.size() > 0;
    }

    void produce() {
        queue.push(QueuedMessage{0x90, 40, 100, 0});
        if (queue.claimWake()) wakes.fetch_add(1, std::memory_order_release);
    }
};

TEST(InputQueueHandOff, NoMessageIsLeftWaitingForTheNextOne) {
    HandOff h;
    std::thread consumer([&] { h.consume(); });

    // Pairs of messages, the second pushed after a short random pause so that
    // it lands while the consumer wakes up for the first and starts draining.
    // Then the producer waits until both are taken or the consumer has gone
    // idle with them still queued.
    constexpr uint64_t kPairs = 1'500'000;
    std::minstd_rand rng(7);
    uint64_t pushed = 0, stranded = 0;
    const auto start = std::chrono::steady_clock::now();
    for (uint64_t pair = 0; pair < kPairs; ++pair) {
        h.produce();
        for (int i = static_cast<int>(rng() % 96); i > 0; --i)
            relax();
        h.produce();
        pushed += 2;
        int spins = 0;
        while (h.consumed.load(std::memory_order_acquire) != pushed) {
            if (h.stranded()) {
                // Count it, then rescue it with the wake-up that never came.
                ++stranded;
                h.wakes.fetch_add(1, std::memory_order_release);
            }
            if (++spins > 64) std::this_thread::yield();
            relax();
        }
        // A bounded run: stop early on a slow machine, after a fair sample.
        if (pair > 200'000 && std::chrono::steady_clock::now() - start > std::chrono::seconds(20))
            break;
    }
    h.stop.store(true, std::memory_order_release);
    consumer.join();

    EXPECT_EQ(stranded, 0u) << "of " << pushed << " messages handed over";
    EXPECT_EQ(h.consumed.load(), pushed);
    EXPECT_EQ(h.queue.dropped(), 0u);
}

} // namespace
} // namespace corvala::live
