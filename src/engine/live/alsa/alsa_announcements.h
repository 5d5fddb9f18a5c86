#pragma once
// The ALSA sequencer's announcements: one sequencer client, kept for the
// program's life, subscribed to System:Announce. Its thread (normal
// priority) sleeps in poll() until a port appears, goes or changes, and then
// calls the handler. RtMidi offers no announcements, so this one piece
// speaks to the sequencer directly; listing and opening stay with RtMidi
// (whose listing clients have no ports, so they announce no port change and
// cause no loop).
#include <functional>
#include <memory>
#include <thread>

typedef struct _snd_seq snd_seq_t;

namespace corvala::live {

class AlsaAnnouncements {
  public:
    // Starts listening; without a sequencer (no /dev/snd/seq) it does
    // nothing and says so through listening(). changed runs on the
    // announcements' thread.
    explicit AlsaAnnouncements(std::function<void()> changed);
    // Stops the thread; once it returns, changed is not called again.
    ~AlsaAnnouncements();
    AlsaAnnouncements(const AlsaAnnouncements&) = delete;
    AlsaAnnouncements& operator=(const AlsaAnnouncements&) = delete;

    bool listening() const { return seq_ != nullptr; }

  private:
    void run();

    std::function<void()> changed_;
    snd_seq_t* seq_ = nullptr;
    int stopFd_ = -1; // an eventfd that ends the thread's poll()
    std::thread thread_;
};

} // namespace corvala::live
