#pragma once
// Hands-free tuning changes: a program change received on the chosen channel
// chooses that entry of the tuning list (program 0 the first), as a click in
// the list would. GUI thread only.
#include "widgets/controls.h"

namespace corvala::presets {

class HandsFreeTuning {
  public:
    explicit HandsFreeTuning(shell::DropDownList* tuningList) : tuningList_(tuningList) {}

    // 0 off, else the MIDI channel 1..16 whose program changes choose tunings.
    void setChannel(int channel) { channel_ = channel; }

    // A program change taken from the input on channel (0..15).
    void programReceived(int channel, int program);

  private:
    shell::DropDownList* tuningList_;
    int channel_ = 0;
};

} // namespace corvala::presets
