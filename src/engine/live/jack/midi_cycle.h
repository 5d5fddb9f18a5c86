#pragma once
// One process cycle of a MIDI output, without the server. Messages posted by
// other threads wait in a mailbox with their instant; each cycle takes them
// into a heap and writes each at the frame of its instant (at the cycle's
// start when it is due already). Each input event is handed to the input's
// callback, whose sends are written at that event's frame, merged in frame
// order with the timed ones. When the buffer is full, that message and all
// after it wait in order for the next cycle; one longer than the buffer's
// largest event is dropped and counted, never cut. The JACK client runs it
// over its ports' buffers; tests run it over plain memory.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "engine/live/device_catalog.h"
#include "engine/live/midi_mailbox.h"
#include "engine/live/timed_heap.h"

namespace corvala::live {

// One event read from an input buffer.
struct MidiEvent {
    uint32_t offset = 0; // frame within the cycle
    const uint8_t* bytes = nullptr;
    size_t length = 0;
};

// A port's MIDI buffer for one cycle. Process thread.
class MidiBuffer {
  public:
    virtual ~MidiBuffer() = default;
    virtual uint32_t count() const = 0;
    // False when event i cannot be read.
    virtual bool read(uint32_t i, MidiEvent& event) const = 0;
    // False when the buffer has no room for it now.
    virtual bool write(uint32_t offset, const uint8_t* bytes, size_t length) = 0;
    // The longest event the buffer can ever take.
    virtual size_t maxEventSize() const = 0;
};

// The server's clock, as the cycle needs it. Process thread.
class CycleClock {
  public:
    virtual ~CycleClock() = default;
    // The absolute frame of an instant in steadyMs()'s clock, in microseconds.
    virtual uint32_t frameAt(int64_t steadyUs) const = 0;
    // The instant of an absolute frame, in microseconds on steadyMs()'s clock.
    virtual int64_t steadyUsAt(uint32_t frame) const = 0;
    // Frames a second.
    virtual uint32_t frameRate() const = 0;
    // Which frame clock this is: another one counts its frames afresh.
    virtual uint32_t frameClock() const = 0;
};

class MidiCycle {
  public:
    // Any thread, no lock: the message goes out at the frame of atUs
    // (steadyMs()'s clock in microseconds; 0 or past: the next cycle's start).
    // Inside run()'s input dispatch on the process thread it is written at the
    // frame of the input event being handled. False (and counted) when it
    // cannot be queued.
    bool post(const uint8_t* bytes, size_t length, int64_t atUs = 0);
    // Any thread: drops what waits for its instant, from the next cycle on.
    void clearTimed();
    // While no cycle runs (the client is closed): drops everything waiting.
    void reset();

    // Process thread: one cycle of `frames` frames starting at absolute frame
    // `first`. Input events of `in` go to `sink`, when both are given.
    void run(uint32_t frames, uint32_t first, const MidiBuffer* in, MidiBuffer& out,
             const InputCallback* sink, const CycleClock& clock);
    // Process thread: whether this thread is inside run()'s input dispatch,
    // and the frame of the input event being handled.
    bool dispatching() const;
    uint32_t offset() const { return cycleOffset_; }

  private:
    void write(uint32_t offset, const uint8_t* bytes, size_t length);
    void writeItem(uint32_t offset, MidiMailbox::Item& item);
    void takeIn();
    // Writes what is due before `end` frames of the cycle.
    void writeDueBefore(uint32_t end);

    MidiMailbox mailbox_;
    std::atomic<uint32_t> generation_{0};

    // Process thread only: the cycle being written, and what did not fit
    // into an earlier cycle's buffer, kept in order for the next.
    MidiBuffer* out_ = nullptr;
    const CycleClock* clock_ = nullptr;
    size_t maxEvent_ = 0;
    uint32_t cycleOffset_ = 0;
    uint32_t lastOffset_ = 0;
    uint32_t cycleFirst_ = 0;
    bool blocked_ = false;
    static constexpr size_t kBacklog = 1024;
    std::array<MidiMailbox::Item, kBacklog> backlog_{};
    size_t backlogHead_ = 0, backlogSize_ = 0;
    // Process thread only: the messages taken in, soonest first.
    TimedHeap timed_{8192};
    uint32_t seenGeneration_ = 0;
};

} // namespace corvala::live
