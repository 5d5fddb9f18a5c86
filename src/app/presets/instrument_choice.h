#pragma once
// Choosing a General MIDI instrument for all sixteen channels (ComboPatch) or
// for one channel (Combo4, opened by clicking its instrument label). Each
// choice sends program changes now and shows the program number in the
// labels. GUI thread only.
#include <array>
#include <cstdint>
#include <functional>

#include "engine/live/midi_ports.h"
#include "widgets/controls.h"

namespace corvala::presets {

struct InstrumentControls {
    shell::DropDownList* ComboPatch = nullptr;
    shell::DropDownList* Combo4 = nullptr;
    std::array<shell::Label*, 16> Label4{};
};

class InstrumentChoice {
  public:
    InstrumentChoice(live::MidiOutputPort& out, const InstrumentControls& c,
                     std::function<void()> hideFilePanel)
        : out_(out), c_(c), hideFilePanel_(std::move(hideFilePanel)) {}

    // Adds the 128 names to Combo4, then to ComboPatch.
    void fill();

    void chooseInstrumentForAll();
    void pickChannel(int index);
    void chooseChannelInstrument();
    void closeChannelInstrumentList();

    // Sends every channel's program to the output, so a newly opened device
    // plays what the labels show.
    void sendChannelPrograms();

    const std::array<int16_t, 16>& ChannelProgram() const { return channelProgram_; }
    int16_t EditChannel() const { return editChannel_; }

  private:
    void sendProgram(int strip);

    live::MidiOutputPort& out_;
    InstrumentControls c_;
    std::function<void()> hideFilePanel_;
    std::array<int16_t, 16> channelProgram_{};
    int16_t editChannel_ = 0;
};

} // namespace corvala::presets
