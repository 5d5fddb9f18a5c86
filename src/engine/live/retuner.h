#pragma once
// The live rule in one place: which received messages go out, retuned how,
// and which release reaches which sounding note. Pure: no clock, no device.
// One owner thread at a time (the input's device or JACK thread while the
// input is open, the GUI thread after it closed).
#include <array>
#include <cstdint>

#include "core/midi.h"
#include "engine/live/retune.h"
#include "engine/live/strip_state.h"

namespace corvala::live {

class Retuner {
  public:
    struct Outcome {
        // What goes on the wire, in order (a note struck again ends its old
        // pitch first).
        std::array<midi::Message, 2> send{};
        int count = 0;
        // The message as the window shows and records it (retuned when sent).
        midi::Message shown;
        // With no strip active the window neither records nor meters it.
        bool recorded = false;
    };

    Retuner();
    Outcome handle(const StripState& strips, midi::Message received);
    // The releases of every note still sounding; afterwards none is.
    template <class Emit> void releaseAll(Emit emit) {
        for (int ch = 0; ch < kStrips; ++ch)
            for (int note = 0; note < midi::kNotes; ++note)
                if (sent_[ch][note] != kNotSent) {
                    emit(midi::Message::noteOn(ch, sent_[ch][note], 0));
                    sent_[ch][note] = kNotSent;
                }
    }

  private:
    // A note sent at no pitch was not sent.
    static constexpr int16_t kNotSent = kNoPitch;
    // Per channel and received note: the note sent for it, so that its release
    // reaches that note whatever the strip says by then.
    std::array<std::array<int16_t, midi::kNotes>, kStrips> sent_;
};

} // namespace corvala::live
