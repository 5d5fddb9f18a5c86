#pragma once
// One process cycle of a MIDI output, without the server: what waited from
// earlier cycles goes first, then what other threads sent, then each input
// event is handed to the input's callback (whose sends are written at that
// event's frame) with the timed sends merged in at their own frames. Every
// write keeps frame order; when the buffer is full, that message and all
// after it wait in order for the next cycle. The JACK client runs it over
// its ports' buffers; tests run it over plain memory.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "engine/live/device_catalog.h"
#include "engine/live/jack/midi_mailbox.h"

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
    // False when the buffer has no room for it.
    virtual bool write(uint32_t offset, const uint8_t* bytes, size_t length) = 0;
};

// The server's clock, as the cycle needs it. Process thread.
class CycleClock {
  public:
    virtual ~CycleClock() = default;
    // The absolute frame of an instant in steadyMs()'s clock, in microseconds.
    virtual uint32_t frameAt(int64_t steadyUs) const = 0;
    // The instant of an absolute frame, in microseconds on steadyMs()'s clock.
    virtual int64_t steadyUsAt(uint32_t frame) const = 0;
};

class MidiCycle {
  public:
    // Any thread. Inside run()'s input dispatch on the process thread the
    // message is written at the frame of the input event being handled;
    // elsewhere it waits for the start of the next cycle.
    void send(const uint8_t* bytes, size_t length);
    // Any thread: the message goes out at the frame of that instant (steadyMs()'s
    // clock, in microseconds), at the start of the first cycle after it when
    // late; false when too many wait already.
    bool sendAt(int64_t steadyUs, const uint8_t* bytes, size_t length);
    // Any thread: drops what sendAt() queued, from the next cycle's start on.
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

    // Messages lost to a full mailbox or backlog. Any thread.
    uint64_t lost() const { return lost_.load(std::memory_order_relaxed); }

  private:
    void write(uint32_t offset, const uint8_t* bytes, size_t length);
    // Takes in the timed sends; writes those due before `end` frames.
    void takeTimed(const CycleClock& clock);
    void writeTimedBefore(uint32_t end);

    MidiMailbox mailbox_;
    MidiMailbox timedMailbox_;
    std::atomic<uint32_t> timedGeneration_{0};
    std::atomic<uint64_t> lost_{0};

    // Process thread only: the buffer being written, and what did not fit
    // into an earlier cycle's buffer, kept in order for the next.
    MidiBuffer* out_ = nullptr;
    uint32_t cycleOffset_ = 0;
    uint32_t lastOffset_ = 0;
    uint32_t cycleFirst_ = 0;
    bool blocked_ = false;
    static constexpr size_t kBacklog = 1024;
    std::array<MidiMailbox::Item, kBacklog> backlog_{};
    size_t backlogHead_ = 0, backlogSize_ = 0;

    // Process thread only: the timed sends taken in, a heap soonest first.
    struct Timed {
        uint32_t frame;
        uint64_t order;
        MidiMailbox::Item item;
    };
    static constexpr size_t kTimed = 8192;
    static bool later(const Timed& a, const Timed& b);
    std::array<Timed, kTimed> timed_{};
    size_t timedCount_ = 0;
    uint64_t timedOrder_ = 0;
    uint32_t seenGeneration_ = 0;
};

} // namespace corvala::live
