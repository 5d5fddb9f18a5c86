#pragma once
// The MIDI devices that RtMidi finds over one API: JACK ports as
// "client:port", ALSA sequencer ports as "client:port". An API whose server is
// absent lists nothing and says nothing.
#include "live/device_catalog.h"
#include "live/rtmidi_connection.h"

namespace corvala::live {

class RtMidiBackend : public MidiBackend {
  public:
    explicit RtMidiBackend(MidiApi api);

    std::vector<DeviceInfo> inputs() override;
    std::vector<DeviceInfo> outputs() override;
    std::unique_ptr<InputConnection> openInput(const std::string& name,
                                               InputCallback callback) override;
    std::unique_ptr<OutputConnection> openOutput(const std::string& name) override;

  private:
    std::vector<DeviceInfo> list(bool sources);
    MidiApi api_;
};

// True when a JACK server answers; never starts one, never prints.
bool jackServerAnswers();
// True when the ALSA sequencer device can be opened.
bool alsaSequencerPresent();
// Whether the API's server is there; checked before RtMidi opens anything, so
// that RtMidi has no missing server to complain about.
bool apiPresent(MidiApi api);

} // namespace corvala::live
