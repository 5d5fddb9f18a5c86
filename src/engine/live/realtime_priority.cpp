#include "engine/live/realtime_priority.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

namespace corvala::live {

namespace {
std::atomic<int> jackPriority{0};
// Below JACK's process threads, so the timed senders never hold them up.
constexpr int kMarginBelowJack = 10;
constexpr int kWithoutJack = 10;
} // namespace

void noteJackRealtimePriority(int priority) noexcept {
    jackPriority.store(priority, std::memory_order_relaxed);
}

void preferRealtimeScheduling() noexcept {
    const int jack = jackPriority.load(std::memory_order_relaxed);
    sched_param param{};
    param.sched_priority = jack > 0 ? std::max(1, jack - kMarginBelowJack) : kWithoutJack;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
}

void preferBackgroundScheduling() noexcept {
    // On Linux a nice value belongs to the thread whose id is given.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
}

} // namespace corvala::live
