// The output's timed sender: time order, the window never waiting for a send,
// and clear() dropping everything queued before it.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <latch>
#include <mutex>
#include <random>
#include <vector>

#include "engine/live/timed_sender.h"

namespace corvala::live {
namespace {

using Clock = TimedSender::Clock;
using namespace std::chrono_literals;

ShortMessage numbered(int n) {
    return ShortMessage{{0x90, static_cast<uint8_t>(n & 0x7F), static_cast<uint8_t>(n >> 7)}, 3};
}
int numberOf(const ShortMessage& m) {
    return m.bytes[1] | m.bytes[2] << 7;
}

struct Sent {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<int, Clock::time_point>> messages;

    void add(const ShortMessage& m) {
        std::lock_guard lock(mutex);
        messages.push_back({numberOf(m), Clock::now()});
        changed.notify_all();
    }
    bool waitFor(size_t count, std::chrono::milliseconds limit = 10s) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, limit, [&] { return messages.size() >= count; });
    }
};

TEST(TimedSender, SendsInTimeOrderNeverEarlyAndEqualTimesInQueueOrder) {
    Sent sent;
    TimedSender sender([&](const ShortMessage& m) { sent.add(m); });
    std::mt19937 rng(3);
    const auto start = Clock::now() + 20ms;
    constexpr int kCount = 3000; // more than the ring holds at once
    std::vector<Clock::time_point> at(kCount);
    for (int i = 0; i < kCount; ++i) {
        at[i] = start + std::chrono::milliseconds(rng() % 60);
        sender.schedule(at[i], numbered(i));
    }
    ASSERT_TRUE(sent.waitFor(kCount));
    std::lock_guard lock(sent.mutex);
    for (size_t k = 0; k < sent.messages.size(); ++k) {
        const auto [n, when] = sent.messages[k];
        EXPECT_GE(when, at[n]) << n;
        if (k > 0) {
            const int before = sent.messages[k - 1].first;
            EXPECT_TRUE(at[before] < at[n] || (at[before] == at[n] && before < n))
                << before << " " << n;
        }
    }
}

TEST(TimedSender, TheProducerNeverWaitsForASendInProgress) {
    Sent sent;
    std::latch firstSending(1), mayFinish(1);
    bool first = true;
    TimedSender sender([&](const ShortMessage& m) {
        if (first) {
            first = false;
            firstSending.count_down();
            mayFinish.wait(); // a send that takes as long as the test likes
        }
        sent.add(m);
    });
    sender.schedule(Clock::now(), numbered(0));
    firstSending.wait();
    // With the sender stuck in its send, scheduling still returns at once; a
    // lock held across the send would hang the test here.
    for (int i = 1; i <= 1000; ++i)
        sender.schedule(Clock::now(), numbered(i));
    mayFinish.count_down();
    ASSERT_TRUE(sent.waitFor(1001));
}

TEST(TimedSender, ClearDropsWhatWasQueuedBeforeItAndKeepsWhatComesAfter) {
    Sent sent;
    TimedSender sender([&](const ShortMessage& m) { sent.add(m); });
    for (int i = 0; i < 100; ++i)
        sender.schedule(Clock::now() + 30ms, numbered(i));
    sender.clear();
    sender.schedule(Clock::now() + 40ms, numbered(500));
    ASSERT_TRUE(sent.waitFor(1));
    std::this_thread::sleep_for(60ms);
    std::lock_guard lock(sent.mutex);
    ASSERT_EQ(sent.messages.size(), 1u);
    EXPECT_EQ(sent.messages[0].first, 500);
}

} // namespace
} // namespace corvala::live
