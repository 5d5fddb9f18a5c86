#pragma once
// The MIDI devices of one API: JACK ports as "client:port", reached through
// the ports of the program's one JACK client; ALSA sequencer ports as
// "client:port", opened through RtMidi. An API whose server is absent lists
// nothing and says nothing.
#include <memory>

#include "engine/live/alsa/alsa_announcements.h"
#include "engine/live/device_catalog.h"
#include "engine/live/jack/jack_session.h"
#include "engine/live/rtmidi/rtmidi_connection.h"

namespace corvala::live {

class RtMidiBackend : public MidiBackend {
  public:
    // Over JACK the backend lists ports and checks for the server through
    // jack, which other backends of the catalogue may share; without one it
    // keeps a session of its own.
    explicit RtMidiBackend(MidiApi api, std::shared_ptr<JackSession> jack = {});

    std::vector<DeviceInfo> inputs() override;
    std::vector<DeviceInfo> outputs() override;
    std::unique_ptr<InputConnection> openInput(const std::string& name,
                                               InputCallback callback) override;
    std::unique_ptr<OutputConnection> openOutput(const std::string& name) override;
    // By the JACK server's notifications, or the ALSA sequencer's
    // announcements.
    void watchChanges(std::function<void()> changed) override;

  private:
    std::vector<DeviceInfo> list(bool sources);
    // Whether the API's server is there; checked before RtMidi opens
    // anything, so that RtMidi has no missing server to complain about.
    bool present();

    MidiApi api_;
    std::shared_ptr<JackSession> jack_; // null for the ALSA sequencer
    std::unique_ptr<AlsaAnnouncements> announcements_;
};

// True when a JACK server answers, through a client opened and closed for the
// question; never starts a server, never prints. For a one-off check: the
// backends ask their JackSession.
bool jackServerAnswers();
// True when the ALSA sequencer device can be opened.
bool alsaSequencerPresent();

} // namespace corvala::live
