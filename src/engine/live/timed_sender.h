#pragma once
// Sends messages at given steady-clock instants from a thread of its own,
// in time order and, for equal times, in the order they were queued.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <queue>
#include <thread>
#include <vector>

#include "core/short_message.h"

namespace corvala::live {

class TimedSender {
  public:
    using Clock = std::chrono::steady_clock;
    // send is called on the sender's thread.
    explicit TimedSender(std::function<void(const ShortMessage&)> send);
    // Drops what is still queued and joins the thread.
    ~TimedSender();
    TimedSender(const TimedSender&) = delete;
    TimedSender& operator=(const TimedSender&) = delete;

    // Any thread. An instant in the past sends as soon as possible.
    void schedule(Clock::time_point at, const ShortMessage& message);
    // Any thread. Drops the queued messages; none of them is sent after it returns.
    void clear();
    size_t pending() const;

  private:
    struct Item {
        Clock::time_point at;
        uint64_t order;
        ShortMessage message;
    };
    struct Later {
        bool operator()(const Item& a, const Item& b) const {
            return a.at != b.at ? a.at > b.at : a.order > b.order;
        }
    };
    void run();

    std::function<void(const ShortMessage&)> send_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::priority_queue<Item, std::vector<Item>, Later> queue_;
    uint64_t nextOrder_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace corvala::live
