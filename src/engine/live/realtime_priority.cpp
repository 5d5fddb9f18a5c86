#include "engine/live/realtime_priority.h"

#include <pthread.h>
#include <sched.h>

namespace corvala::live {

void preferRealtimeScheduling() noexcept {
    // Below JACK's own threads (which default to about 70-80), above normal work.
    sched_param param{};
    param.sched_priority = 20;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
}

} // namespace corvala::live
