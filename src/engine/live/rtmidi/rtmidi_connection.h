#pragma once
// Inputs and outputs of the ALSA sequencer, opened through RtMidi.
#include <memory>
#include <string>

#include "engine/live/device_catalog.h"

namespace corvala::live {

enum class MidiApi { Jack, AlsaSequencer };

// The name a user recognises for an RtMidi port name: JACK's "client:port"
// as it is, ALSA's "client:port 20:0" without the numbers, which change when
// a device is plugged in again.
std::string displayPortName(MidiApi api, const std::string& rtMidiName);

// Opens the device listed under deviceName through a client of this name;
// with an empty deviceName it opens a virtual port called portName that other
// programs connect to. Throws corvala::Error when that fails.
std::unique_ptr<InputConnection> openRtMidiInput(const std::string& clientName,
                                                 const std::string& deviceName,
                                                 const std::string& portName,
                                                 InputCallback callback);
std::unique_ptr<OutputConnection> openRtMidiOutput(const std::string& clientName,
                                                   const std::string& deviceName,
                                                   const std::string& portName);

} // namespace corvala::live
