#pragma once
// Names the calling thread (15 characters at most), as /proc's comm, top -H
// and perf show it, so a thread's cost can be told from the others'.
#include <pthread.h>

namespace corvala {

inline void nameThisThread(const char* name) noexcept {
    pthread_setname_np(pthread_self(), name);
}

} // namespace corvala
