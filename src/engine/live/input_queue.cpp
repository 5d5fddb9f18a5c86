#include "engine/live/input_queue.h"

namespace corvala::live {

namespace {
constexpr uint64_t mask = InputQueue::capacity - 1;
static_assert((InputQueue::capacity & mask) == 0, "capacity must be a power of two");
} // namespace

InputQueue::InputQueue() : slots_(new QueuedMessage[capacity]) {}

void InputQueue::push(const QueuedMessage& message) {
    const uint64_t tail = tail_.load(std::memory_order_relaxed);
    if (tail - head_.load(std::memory_order_acquire) >= capacity) {
        dropped_.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    slots_[tail & mask] = message;
    tail_.store(tail + 1, std::memory_order_release);
}

bool InputQueue::claimWake() {
    return !wakePending_.exchange(true, std::memory_order_acq_rel);
}

void InputQueue::draining() {
    // An exchange, not a store: a plain store may sit in the store buffer while
    // the consumer's next load of the tail goes ahead, and the producer's
    // exchange would then still see the flag set and not wake anyone. As a
    // read-modify-write it is ordered with the producer's exchange: either the
    // producer sees false and wakes, or this reads its true (acquire) and the
    // consumer sees the tail the producer stored before it.
    wakePending_.exchange(false, std::memory_order_acq_rel);
}

size_t InputQueue::size() const {
    return static_cast<size_t>(tail_.load(std::memory_order_acquire) -
                               head_.load(std::memory_order_relaxed));
}

const QueuedMessage& InputQueue::front() const {
    return slots_[head_.load(std::memory_order_relaxed) & mask];
}

void InputQueue::pop() {
    const uint64_t head = head_.load(std::memory_order_relaxed);
    if (head != tail_.load(std::memory_order_acquire))
        head_.store(head + 1, std::memory_order_release);
}

void InputQueue::clear() {
    head_.store(tail_.load(std::memory_order_acquire), std::memory_order_release);
}

} // namespace corvala::live
