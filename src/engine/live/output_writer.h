#pragma once
// The writer of an output that is not JACK's (the ALSA sequencer, the
// synthesizer's own audio driver, test devices): a thread of its own that
// takes the posted messages from a lock-free mailbox and writes each at its
// instant, in time order and, at one instant, in the order posted. No poster
// waits for the device or a lock: a realtime thread that posts (JACK's
// process thread, RtMidi's input thread) only wakes the writer.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <semaphore>
#include <thread>

#include "engine/live/midi_mailbox.h"
#include "engine/live/timed_heap.h"

namespace corvala::live {

class OutputWriter {
  public:
    using Write = std::function<void(const uint8_t* bytes, size_t length)>;

    // write is called on the writer's thread only.
    explicit OutputWriter(Write write);
    // Writes what is due, then ends the thread; what waits for a later
    // instant is dropped.
    ~OutputWriter();
    OutputWriter(const OutputWriter&) = delete;
    OutputWriter& operator=(const OutputWriter&) = delete;

    // Any thread, lock-free: the message at `when` (the zero time_point or a
    // past instant: at once). False (and counted) when it cannot be queued.
    bool post(const uint8_t* bytes, size_t length, std::chrono::steady_clock::time_point when);
    // GUI thread: drops what waits; none of it is written after this returns.
    void drop();
    // GUI thread: waits until what was posted for now is written.
    void flush();

  private:
    void run();
    void takeIn(uint32_t generation);

    Write write_;
    MidiMailbox mailbox_;
    std::atomic<uint32_t> generation_{0};
    std::atomic<uint32_t> dropped_{0}; // the round the writer has dropped up to
    std::atomic<uint64_t> flushAsked_{0};
    std::atomic<uint64_t> flushed_{0};
    std::atomic<bool> stopping_{false};
    std::counting_semaphore<> wake_{0};
    TimedHeap due_{8192}; // the writer's
    std::thread thread_;
};

} // namespace corvala::live
