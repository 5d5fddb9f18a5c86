#include "engine/live/timed_sender.h"

#include "engine/live/realtime_priority.h"

namespace corvala::live {

TimedSender::TimedSender(std::function<void(const ShortMessage&)> send)
    : send_(std::move(send)), thread_([this] { run(); }) {}

TimedSender::~TimedSender() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_one();
    thread_.join();
}

void TimedSender::schedule(Clock::time_point at, const ShortMessage& message) {
    {
        std::lock_guard lock(mutex_);
        queue_.push({at, nextOrder_++, message});
    }
    changed_.notify_one();
}

void TimedSender::clear() {
    std::lock_guard lock(mutex_);
    queue_ = {};
}

size_t TimedSender::pending() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

void TimedSender::run() {
    preferRealtimeScheduling();
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (queue_.empty()) {
            changed_.wait(lock);
            continue;
        }
        const Clock::time_point due = queue_.top().at;
        if (Clock::now() < due) {
            // Absolute deadlines, so late wake-ups never add up to drift.
            changed_.wait_until(lock, due);
            continue;
        }
        const ShortMessage message = queue_.top().message;
        queue_.pop();
        // Sent under the lock, so clear() cannot race a message half taken.
        send_(message);
    }
}

} // namespace corvala::live
