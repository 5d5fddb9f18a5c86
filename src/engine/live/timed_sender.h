#pragma once
// Sends messages at given steady-clock instants from a thread of its own,
// in time order and, for equal times, in the order they were queued.
//
// One producer thread (the window's) hands messages over through a
// single-producer ring and a semaphore: it never waits for a send, and the
// sender's thread holds no lock while it sends.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <semaphore>
#include <thread>
#include <vector>

#include "core/short_message.h"

namespace corvala::live {

class TimedSender {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr size_t kRingCapacity = 4096;

    // send is called on the sender's thread.
    explicit TimedSender(std::function<void(const ShortMessage&)> send);
    // Drops what is still queued and joins the thread.
    ~TimedSender();
    TimedSender(const TimedSender&) = delete;
    TimedSender& operator=(const TimedSender&) = delete;

    // Producer thread. An instant in the past sends as soon as possible. With
    // the ring full it yields until the sender has taken messages out.
    void schedule(Clock::time_point at, const ShortMessage& message);
    // Producer thread. Drops the queued messages; none of them is sent after
    // it returns (it waits for a send in progress to end).
    void clear();

  private:
    struct Item {
        Clock::time_point at;
        uint64_t order = 0;
        uint64_t generation = 0;
        ShortMessage message;
    };
    void run();
    void takeHandedOver();

    std::function<void(const ShortMessage&)> send_;
    std::unique_ptr<Item[]> ring_;
    alignas(64) std::atomic<uint64_t> head_{0}; // next to take, written by the sender
    alignas(64) std::atomic<uint64_t> tail_{0}; // next to fill, written by the producer
    std::atomic<uint64_t> generation_{0};       // raised by clear()
    std::atomic<uint64_t> cleared_{0};          // the generation the sender has dropped up to
    std::atomic<bool> stopping_{false};
    std::counting_semaphore<> wake_{0};
    uint64_t nextOrder_ = 0; // producer's
    std::vector<Item> due_;  // sender's: a heap, soonest on top
    std::thread thread_;
};

} // namespace corvala::live
