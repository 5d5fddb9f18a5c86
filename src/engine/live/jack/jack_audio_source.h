#pragma once
// What the JACK client's two audio outputs play: a synthesizer that the
// process callback plays messages into and renders between them.
#include <cstddef>
#include <cstdint>

namespace corvala::live {

class JackAudioSource {
  public:
    virtual ~JackAudioSource() = default;
    // JACK's process thread: one short message, taking effect from the next
    // frames rendered.
    virtual void play(const uint8_t* bytes, size_t length) = 0;
    // JACK's process thread: the next frames into left and right.
    virtual void render(uint32_t frames, float* left, float* right) = 0;
};

} // namespace corvala::live
