#pragma once
// The notes an output has sounding, so that closing it can release them.
#include <array>
#include <bitset>
#include <vector>

#include "core/short_message.h"

namespace corvala::live {

class SoundingNotes {
  public:
    // Follows one message that went out.
    void sent(const ShortMessage& message);
    // A note-off for every sounding note; afterwards none is sounding.
    std::vector<ShortMessage> releaseAll();
    bool empty() const;

  private:
    std::array<std::bitset<128>, 16> notes_;
};

} // namespace corvala::live
