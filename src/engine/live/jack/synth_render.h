#pragma once
// The built-in synthesizer as the JACK client's process callback plays it:
// messages of other threads first, then the cycle's own messages, each at its
// frame, with the synthesizer rendered between them into the two audio
// outputs' buffers.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "engine/live/jack/jack_audio_source.h"
#include "engine/live/jack/midi_cycle.h"
#include "engine/live/jack/midi_mailbox.h"

namespace corvala::live {

class SynthRender {
  public:
    // Any thread: the synthesizer rendered from the next cycle on, or none.
    void attach(JackAudioSource* synth) { synth_.store(synth); }
    bool attached() const { return synth_.load() != nullptr; }
    bool renders(const JackAudioSource* synth) const { return synth_.load() == synth; }
    // Any thread: a message for the synthesizer. Inside the cycle's input
    // dispatch it takes effect at the frame of the input event being handled;
    // elsewhere at the start of the next cycle.
    void send(const MidiCycle& cycle, const uint8_t* bytes, size_t length);
    // While no cycle runs: drops what waits.
    void reset();

    // Process thread: the cycle's audio into left and right, when a
    // synthesizer is attached and both are given; false (and nothing
    // written, the cycle's messages dropped) otherwise.
    bool render(uint32_t frames, float* left, float* right);

  private:
    std::atomic<JackAudioSource*> synth_{nullptr};
    MidiMailbox mailbox_;
    std::atomic<uint64_t> lost_{0};
    // Process thread only: the synthesizer's messages of this cycle with
    // their frames, in order.
    struct TimedItem {
        uint32_t offset;
        MidiMailbox::Item item;
    };
    static constexpr size_t kEvents = 512;
    std::array<TimedItem, kEvents> events_{};
    size_t eventCount_ = 0;
};

} // namespace corvala::live
