#pragma once
// Choosing a General MIDI instrument for all sixteen channels (the list for
// all channels) or for one channel (the channel's list, opened by clicking
// its program label). Each
// choice sends program changes now and shows the program number in the
// labels. GUI thread only.
#include <array>
#include <cstdint>
#include <functional>

#include "core/midi.h"
#include "engine/live/midi_ports.h"
#include "widgets/controls.h"

namespace corvala::presets {

struct InstrumentControls {
    shell::DropDownList* allChannelsList = nullptr; // one instrument for every channel
    shell::DropDownList* channelList = nullptr;     // the instrument of one channel
    std::array<shell::Label*, midi::kChannels> programLabel{};
};

class InstrumentChoice {
  public:
    InstrumentChoice(live::MidiOutputPort& out, const InstrumentControls& c,
                     std::function<void()> hideFilePanel)
        : out_(out), c_(c), hideFilePanel_(std::move(hideFilePanel)) {}

    // Adds the 128 names to the channel's list, then to the list for all.
    void fill();

    void chooseInstrumentForAll();
    void pickChannel(int index);
    void chooseChannelInstrument();
    void closeChannelInstrumentList();

    // Sets one channel's program (0..15, 0..127), sends it and shows it.
    void setProgram(int channel, int16_t program);

    // Sends every channel's program to the output, so a newly opened device
    // plays what the labels show.
    void sendChannelPrograms();

    const std::array<int16_t, midi::kChannels>& ChannelProgram() const { return channelProgram_; }
    int16_t EditChannel() const { return editChannel_; }

    // What the list for all channels shows while the channels' programs differ.
    static constexpr const char* kProgramsDiffer = "Mixed instruments";

  private:
    void sendProgram(int strip);
    // The list for all channels shows the program every channel has, or says
    // that they differ.
    void showProgramsInForce();

    live::MidiOutputPort& out_;
    InstrumentControls c_;
    std::function<void()> hideFilePanel_;
    std::array<int16_t, midi::kChannels> channelProgram_{};
    int16_t editChannel_ = 0;
};

} // namespace corvala::presets
