#pragma once
// The built-in synthesizer as the JACK client's process callback plays it:
// each message at its frame (another thread's at the frame of its instant,
// one sent during the cycle's input dispatch at the frame of the input event
// being handled), with the synthesizer rendered between them into the two
// audio outputs' buffers.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "engine/live/jack/jack_audio_source.h"
#include "engine/live/jack/midi_cycle.h"
#include "engine/live/midi_mailbox.h"
#include "engine/live/timed_heap.h"

namespace corvala::live {

class SynthRender {
  public:
    // Any thread: the synthesizer rendered from the next cycle on, or none.
    void attach(JackAudioSource* synth) { synth_.store(synth); }
    bool attached() const { return synth_.load() != nullptr; }
    bool renders(const JackAudioSource* synth) const { return synth_.load() == synth; }
    // Any thread, no lock: a message for the synthesizer at atUs (steadyMs()'s
    // clock in microseconds; 0 or past: the next cycle's start). Inside the
    // cycle's input dispatch it takes effect at the frame of the input event
    // being handled.
    void post(const MidiCycle& cycle, const uint8_t* bytes, size_t length, int64_t atUs = 0);
    // Any thread: drops what waits for its instant, from the next cycle on.
    void clearTimed();
    // While no cycle runs: drops what waits.
    void reset();

    // Process thread: the cycle of `frames` frames from absolute frame
    // `first` into left and right, when a synthesizer is attached and both
    // are given; false (and nothing written, the cycle's messages dropped)
    // otherwise.
    bool render(uint32_t frames, uint32_t first, const CycleClock& clock, float* left,
                float* right);

  private:
    void takeIn();

    std::atomic<JackAudioSource*> synth_{nullptr};
    MidiMailbox mailbox_;
    std::atomic<uint32_t> generation_{0};
    // Process thread only: the messages of other threads taken in, soonest
    // first, and the cycle's own messages with their frames, in order.
    TimedHeap timed_{2048};
    uint32_t seenGeneration_ = 0;
    struct CycleEvent {
        uint32_t offset;
        uint8_t length;
        std::array<uint8_t, 3> bytes;
    };
    static constexpr size_t kEvents = 512;
    std::array<CycleEvent, kEvents> events_{};
    size_t eventCount_ = 0;
};

} // namespace corvala::live
