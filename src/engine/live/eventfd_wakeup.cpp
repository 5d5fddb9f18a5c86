/*
 * Wraps a nonblocking eventfd: notify() adds one to its counter so fd() polls readable, and
 * clear() reads the counter back to zero.
 */
#include "engine/live/eventfd_wakeup.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <sys/eventfd.h>
#include <unistd.h>

#include "core/error.h"

namespace corvala::live {

EventFdWakeup::EventFdWakeup() : fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    if (fd_ < 0) throw Error(std::string("cannot create an eventfd: ") + std::strerror(errno));
}

EventFdWakeup::~EventFdWakeup() {
    close(fd_);
}

void EventFdWakeup::notify() const {
    const uint64_t one = 1;
    // A full counter (EAGAIN) already means "readable"; nothing to do then.
    [[maybe_unused]] const ssize_t n = write(fd_, &one, sizeof one);
}

void EventFdWakeup::clear() const {
    uint64_t count = 0;
    // One read returns and zeroes the whole counter, so any number of notifies clear at once; on
    // an empty counter it fails with EAGAIN and changes nothing.
    [[maybe_unused]] const ssize_t n = read(fd_, &count, sizeof count);
}

} // namespace corvala::live
