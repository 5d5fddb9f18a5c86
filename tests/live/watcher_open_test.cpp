// Only the JACK session's watcher opens its client, holding none of the
// session's locks meanwhile: an open that stays inside JACK's library (as one
// met by a server shutting down can) holds up neither a thread that needs the
// client for longer than JackSession::kOpenWait, nor the session's end. No
// server is needed: the opener stands in for JACK's.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "core/error.h"
#include "engine/live/jack/jack_session.h"

using corvala::live::JackSession;
using Clock = std::chrono::steady_clock;

namespace {

// An open that does not return until released.
struct StuckOpen {
    std::mutex mutex;
    std::condition_variable changed;
    int entered = 0;
    bool released = false;

    JackSession::Opener opener(const std::shared_ptr<StuckOpen>& self) {
        return [self]() -> jack_client_t* {
            std::unique_lock lock(self->mutex);
            ++self->entered;
            self->changed.notify_all();
            self->changed.wait(lock, [&] { return self->released; });
            return nullptr;
        };
    }
    void release() {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
};

auto msSince(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t);
}

constexpr std::chrono::milliseconds kSlack{1000};

} // namespace

TEST(WatcherOpen, AnOpenThatNeverReturnsHoldsUpNoThreadAndNotTheEnd) {
    auto stuck = std::make_shared<StuckOpen>();
    auto session = std::make_unique<JackSession>(stuck->opener(stuck));

    auto t = Clock::now();
    EXPECT_FALSE(session->serverAnswers());
    EXPECT_GE(msSince(t), JackSession::kOpenWait - std::chrono::milliseconds(50))
        << "answered before the watcher's open came back";
    EXPECT_LT(msSince(t), JackSession::kOpenWait + kSlack);
    {
        std::lock_guard lock(stuck->mutex);
        EXPECT_EQ(stuck->entered, 1);
    }

    // Once a thread gave up on that open, no one waits for it again.
    t = Clock::now();
    EXPECT_TRUE(session->midiPorts(true).empty());
    EXPECT_THROW(session->openOutput(""), corvala::Error);
    EXPECT_THROW(
        session->openInput("", [](const uint8_t*, size_t, const corvala::live::Arrival&) {}),
        corvala::Error);
    EXPECT_FALSE(session->serverAnswers());
    EXPECT_LT(msSince(t), std::chrono::milliseconds(200));

    // The session ends without the watcher, which touches nothing of it when
    // its open comes back at last (AddressSanitizer would see it).
    t = Clock::now();
    session.reset();
    EXPECT_LT(msSince(t), JackSession::kOpenWait + kSlack);
    stuck->release();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

// An open that comes back in time is waited for: a client opened by then is
// what the thread that needed it gets (here none, and it says so at once).
TEST(WatcherOpen, AThreadWaitsForAnOpenThatComesBackInTime) {
    auto stuck = std::make_shared<StuckOpen>();
    JackSession session(stuck->opener(stuck));
    std::thread releaser([&] {
        std::unique_lock lock(stuck->mutex);
        stuck->changed.wait(lock, [&] { return stuck->entered > 0; });
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        stuck->release();
    });
    const auto t = Clock::now();
    EXPECT_FALSE(session.serverAnswers());
    EXPECT_GE(msSince(t), std::chrono::milliseconds(250));
    EXPECT_LT(msSince(t), JackSession::kOpenWait);
    releaser.join();
    // Not stuck: each later need asks the watcher for a new try.
    EXPECT_FALSE(session.serverAnswers());
    std::lock_guard lock(stuck->mutex);
    EXPECT_GE(stuck->entered, 2);
}
