/*
 * Turns the listed termination signals into a call on the GUI thread through a pipe. The
 * constructor creates a non-blocking, close-on-exec pipe, watches its read end with a socket
 * notifier and installs the handler. The handler only writes a byte. The notifier drains every
 * pending byte and calls onSignal_ once per wake-up, however many signals arrived. The destructor
 * restores the default handlers before closing the pipe.
 */
#include "app/shell/termination_signals.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "core/error.h"

namespace corvala::shell {

namespace {

// At file scope because a signal handler cannot reach an instance; this is why only one instance
// may exist.
int pipeFds[2] = {-1, -1};

// Async-signal-safe: one write, errno kept for the code it interrupted.
void onTerminationSignal(int) {
    const int saved = errno;
    const char byte = 1;
    // The write end is non-blocking, so a full pipe drops the byte instead of blocking the
    // handler; the bytes already queued wake the loop anyway.
    [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], &byte, 1);
    errno = saved;
}

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

} // namespace

TerminationSignals::TerminationSignals(std::function<void()> onSignal)
    : onSignal_(std::move(onSignal)) {
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        throw Error(std::string("cannot watch for termination signals: ") + std::strerror(errno));
    notifier_ = std::make_unique<QSocketNotifier>(pipeFds[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        // Reads until read returns 0 or fails, which on this non-blocking pipe ends once it is
        // empty.
        while (::read(pipeFds[0], bytes, sizeof bytes) > 0) {
        }
        onSignal_();
    });
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    // With SA_RESTART, system calls the signal interrupts resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (const int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
}

TerminationSignals::~TerminationSignals() {
    // Defaults come back before the descriptors close, so no handler writes to a closed pipe.
    for (const int signal : kSignals)
        std::signal(signal, SIG_DFL);
    notifier_.reset();
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    pipeFds[0] = pipeFds[1] = -1;
}

} // namespace corvala::shell
