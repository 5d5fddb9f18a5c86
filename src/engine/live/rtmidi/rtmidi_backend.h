#pragma once
// The MIDI devices of the ALSA sequencer: its ports as "client:port", opened
// through RtMidi. Without the sequencer it lists nothing and says nothing.
#include <memory>

#include "engine/live/alsa/alsa_announcements.h"
#include "engine/live/device_catalog.h"
#include "engine/live/rtmidi/rtmidi_connection.h"

namespace corvala::live {

class RtMidiBackend : public MidiBackend {
  public:
    std::vector<DeviceInfo> inputs() override;
    std::vector<DeviceInfo> outputs() override;
    std::unique_ptr<InputConnection> openInput(const std::string& name,
                                               InputCallback callback) override;
    std::unique_ptr<OutputConnection> openOutput(const std::string& name) override;
    // By the ALSA sequencer's announcements.
    void watchChanges(std::function<void()> changed) override;

  private:
    std::unique_ptr<AlsaAnnouncements> announcements_;
};

// True when the ALSA sequencer device can be opened.
bool alsaSequencerPresent();

} // namespace corvala::live
