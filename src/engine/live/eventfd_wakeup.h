#pragma once
// An allocation-free wake-up across threads: notify() from any thread (for
// example the MIDI device thread) makes fd() readable, so the GUI can watch it
// with a QSocketNotifier; clear() on the watching thread resets it.
namespace corvala::live {

class EventFdWakeup {
  public:
    // Throws corvala::Error when the kernel refuses an eventfd.
    EventFdWakeup();
    ~EventFdWakeup();
    EventFdWakeup(const EventFdWakeup&) = delete;
    EventFdWakeup& operator=(const EventFdWakeup&) = delete;

    // Any thread; never blocks.
    void notify() const;
    // The watching thread; never blocks.
    void clear() const;
    int fd() const { return fd_; }

  private:
    int fd_;
};

} // namespace corvala::live
