#pragma once
// Opening, starting, stopping and closing the two ports, the device-list
// handlers, and the main window's public operations on the output port.
// GUI thread only. A failed port command throws corvala::Error and skips the
// remaining steps; the caller decides what happens.
#include <cstdint>
#include <functional>

#include "engine/live/midi_ports.h"
#include "widgets/controls.h"

namespace corvala::live {

struct PortControls {
    shell::DropDownList* outputList = nullptr; // entry k is output id k - 1
    shell::DropDownList* inputList = nullptr;  // entry k is input id k
    shell::VSlider* leftVolume = nullptr;
    shell::VSlider* rightVolume = nullptr;
};

class PortControl {
  public:
    PortControl(MidiInputPort& in, MidiOutputPort& out, const PortControls& c,
                std::function<void()> hideFilePanel);

    // Called each time chooseOutput has opened an output device.
    void setOutputOpened(std::function<void()> opened) { outputOpened_ = std::move(opened); }

    // Public operations of the main window.
    void openOutputDevice();
    void closeOutputDevice();
    void sendMidiOut(int16_t message, int16_t data1, int16_t data2, int32_t timeVal,
                     int16_t action);
    void startOutput();
    void stopOutput();

    void openInput();
    void closeInput();
    void startInput();
    void stopInput();

    void chooseOutput();
    void chooseInput();
    // chooseInput without touching the window: the list's device again.
    void reopenInput();

  private:
    MidiInputPort& in_;
    MidiOutputPort& out_;
    PortControls c_;
    std::function<void()> hideFilePanel_;
    std::function<void()> outputOpened_;
};

} // namespace corvala::live
