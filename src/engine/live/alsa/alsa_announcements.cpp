/*
 * Opens an input-only sequencer client with one unexported port connected from the system announce
 * port. A thread polls the client's descriptors together with a stop eventfd. After each batch of
 * events that holds a port or client change, the thread calls the handler once.
 */
#include "engine/live/alsa/alsa_announcements.h"

#include <alsa/asoundlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#include "core/thread_name.h"

namespace corvala::live {

namespace {

bool changesAList(const snd_seq_event_t& e) {
    switch (e.type) {
    case SND_SEQ_EVENT_PORT_START:
    case SND_SEQ_EVENT_PORT_EXIT:
    case SND_SEQ_EVENT_PORT_CHANGE:
    case SND_SEQ_EVENT_CLIENT_CHANGE: // a renamed client renames its ports
        return true;
    default:
        return false;
    }
}

} // namespace

AlsaAnnouncements::AlsaAnnouncements(std::function<void()> changed) : changed_(std::move(changed)) {
    // Without access to the sequencer device, seq_ stays null, listening() is false and no thread
    // starts.
    if (access("/dev/snd/seq", R_OK | W_OK) != 0) return;
    if (snd_seq_open(&seq_, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK) < 0) {
        seq_ = nullptr;
        return;
    }
    snd_seq_set_client_name(seq_, "Corvala announcements");
    const int port = snd_seq_create_simple_port(seq_, "announcements",
                                                SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_NO_EXPORT,
                                                SND_SEQ_PORT_TYPE_APPLICATION);
    stopFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // A failure after opening undoes everything, leaving seq_ null so the destructor does nothing.
    if (port < 0 || stopFd_ < 0 ||
        snd_seq_connect_from(seq_, port, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE) < 0) {
        if (stopFd_ >= 0) close(stopFd_);
        stopFd_ = -1;
        snd_seq_close(seq_);
        seq_ = nullptr;
        return;
    }
    // The thread starts last, because run() needs both seq_ and stopFd_.
    thread_ = std::thread([this] {
        nameThisThread("corvala-alsa");
        run();
    });
}

AlsaAnnouncements::~AlsaAnnouncements() {
    if (!seq_) return;
    const uint64_t one = 1;
    // Writing the eventfd wakes poll() in the thread, which then returns; join waits for that
    // before the client is closed.
    [[maybe_unused]] const ssize_t n = write(stopFd_, &one, sizeof one);
    thread_.join();
    close(stopFd_);
    snd_seq_close(seq_);
}

void AlsaAnnouncements::run() {
    const int count = snd_seq_poll_descriptors_count(seq_, POLLIN);
    std::vector<pollfd> fds(static_cast<size_t>(count) + 1);
    snd_seq_poll_descriptors(seq_, fds.data(), static_cast<unsigned>(count), POLLIN);
    fds.back() = {stopFd_, POLLIN, 0};
    for (;;) {
        // An interrupted poll() loops again; any other error ends the thread.
        if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) return;
        if (fds.back().revents & POLLIN) return;
        // One call for all the announcements read at once.
        bool changed = false;
        snd_seq_event_t* e = nullptr;
        int result;
        // The client is non-blocking, so this drains every queued event and stops at the first
        // negative result.
        while ((result = snd_seq_event_input(seq_, &e)) >= 0 && e)
            changed = changed || changesAList(*e);
        // Announcements lost to a full input buffer may have been changes.
        if (result == -ENOSPC) changed = true;
        if (changed) changed_();
    }
}

} // namespace corvala::live
