#pragma once
// The input port's copies for the window: a lock-free single-producer
// single-consumer ring. The device thread pushes, the GUI thread reads and
// pops; neither blocks. When full, the window loses copies, never the wire.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/live/arrival.h"

namespace corvala::live {

// A copy for the window: what arrived, and how the live rule handled it.
struct QueuedMessage {
    uint8_t status = 0, data1 = 0, data2 = 0;
    Arrival arrival;        // when it arrived
    int16_t shownData1 = 0; // the note as sent (retuned), else data1
    bool recorded = true;   // false while no strip was active
    bool sent = false;      // the live rule sent it on
    int8_t foot = -1;       // what it is to the foot controls (FootControlCell::take)
};

class InputQueue {
  public:
    static constexpr size_t capacity = 65536;

    InputQueue();

    // Device thread. Appends a message, or counts it as dropped when the
    // queue is full. Never allocates.
    void push(const QueuedMessage& message);
    // Device thread, after pushing: true when the consumer has to be woken,
    // that is for the first message since the consumer last started draining.
    // The flag is "the window may be asleep": the consumer clears it as it
    // starts draining, the producer sets it with one exchange per message
    // (no system call) and only the one that finds it clear wakes the window
    // (one eventfd write), so a burst costs at most one system call on the
    // device thread, JACK's realtime thread included. Memory orders: see
    // draining().
    bool claimWake();

    // GUI thread. The consumer starts draining: later pushes wake it again.
    void draining();
    size_t size() const;
    // The oldest message; only valid while size() > 0.
    const QueuedMessage& front() const;
    void pop();
    // Empties the queue; only while no producer runs.
    void clear();
    // Messages lost because the queue was full (any thread).
    uint64_t dropped() const { return dropped_.load(std::memory_order_relaxed); }
    void resetDropped() { dropped_.store(0, std::memory_order_relaxed); }

  private:
    std::unique_ptr<QueuedMessage[]> slots_;
    alignas(64) std::atomic<uint64_t> head_{0}; // next to read, written by the consumer
    alignas(64) std::atomic<uint64_t> tail_{0}; // next to write, written by the producer
    alignas(64) std::atomic<uint64_t> dropped_{0};
    std::atomic<bool> wakePending_{false};
};

} // namespace corvala::live
