#pragma once
// The notes an output has sounding, so that closing it can release them.
// Lock-free: every thread that sends to the output follows its messages.
#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "core/short_message.h"

namespace corvala::live {

class SoundingNotes {
  public:
    // Any thread: follows one message that went out.
    void sent(const ShortMessage& message);
    // A note-off for every sounding note; afterwards none is sounding.
    std::vector<ShortMessage> releaseAll();
    bool empty() const;

  private:
    // Two 64-bit words of note bits per channel.
    std::array<std::array<std::atomic<uint64_t>, 2>, 16> notes_{};
};

} // namespace corvala::live
