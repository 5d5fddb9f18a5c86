#include "engine/live/timed_sender.h"

#include <algorithm>

#include "engine/live/realtime_priority.h"

namespace corvala::live {

namespace {
constexpr uint64_t kMask = TimedSender::kRingCapacity - 1;
static_assert((TimedSender::kRingCapacity & kMask) == 0, "a power of two");

// Soonest on top of the heap; equal times keep the order they were queued in.
struct Later {
    template <class I> bool operator()(const I& a, const I& b) const {
        return a.at != b.at ? a.at > b.at : a.order > b.order;
    }
};
} // namespace

TimedSender::TimedSender(std::function<void(const ShortMessage&)> send)
    : send_(std::move(send)), ring_(new Item[kRingCapacity]) {
    due_.reserve(kRingCapacity);
    thread_ = std::thread([this] { run(); });
}

TimedSender::~TimedSender() {
    stopping_.store(true);
    wake_.release();
    thread_.join();
}

void TimedSender::schedule(Clock::time_point at, const ShortMessage& message) {
    const uint64_t tail = tail_.load(std::memory_order_relaxed);
    while (tail - head_.load(std::memory_order_acquire) >= kRingCapacity)
        std::this_thread::yield();
    ring_[tail & kMask] = {at, nextOrder_++, generation_.load(std::memory_order_relaxed), message};
    tail_.store(tail + 1, std::memory_order_release);
    wake_.release();
}

void TimedSender::clear() {
    const uint64_t generation = generation_.fetch_add(1) + 1;
    wake_.release();
    // The sender acknowledges between sends, so no message of before is sent
    // once this returns.
    while (cleared_.load(std::memory_order_acquire) < generation)
        cleared_.wait(cleared_.load(std::memory_order_acquire));
}

// Sender's thread: moves what the producer handed over into the heap.
void TimedSender::takeHandedOver() {
    uint64_t head = head_.load(std::memory_order_relaxed);
    const uint64_t tail = tail_.load(std::memory_order_acquire);
    for (; head != tail; ++head) {
        due_.push_back(ring_[head & kMask]);
        std::push_heap(due_.begin(), due_.end(), Later{});
    }
    head_.store(head, std::memory_order_release);
}

void TimedSender::run() {
    preferRealtimeScheduling();
    while (!stopping_.load()) {
        takeHandedOver();
        const uint64_t generation = generation_.load();
        if (cleared_.load(std::memory_order_relaxed) != generation) {
            std::erase_if(due_, [&](const Item& i) { return i.generation < generation; });
            std::make_heap(due_.begin(), due_.end(), Later{});
            cleared_.store(generation, std::memory_order_release);
            cleared_.notify_all();
        }
        if (due_.empty()) {
            wake_.acquire();
            continue;
        }
        const Item next = due_.front();
        if (Clock::now() < next.at) {
            // Absolute deadlines, so late wake-ups never add up to drift.
            (void)wake_.try_acquire_until(next.at);
            continue;
        }
        std::pop_heap(due_.begin(), due_.end(), Later{});
        due_.pop_back();
        // A clear() raised after the check above waits for this send to end.
        if (next.generation >= generation_.load()) send_(next.message);
    }
    // Wake a clear() that may be waiting on a sender that has stopped.
    cleared_.store(~uint64_t{0}, std::memory_order_release);
    cleared_.notify_all();
}

} // namespace corvala::live
