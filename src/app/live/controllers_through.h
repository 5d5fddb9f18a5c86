#pragma once
// The option that passes pitch bend, controllers, channel pressure and
// polyphonic pressure of active strips on to the output. Off, the input
// refuses pitch bend and the live rule sends only notes. GUI thread only.
#include "app/live/channel_strips.h"
#include "engine/live/midi_ports.h"

namespace corvala::live {

class ControllersThrough {
  public:
    ControllersThrough(MidiInputPort& in, ChannelStrips& strips) : in_(in), strips_(strips) {}

    void set(bool on);

  private:
    MidiInputPort& in_;
    ChannelStrips& strips_;
};

} // namespace corvala::live
