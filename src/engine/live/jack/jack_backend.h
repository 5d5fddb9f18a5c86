#pragma once
// The JACK server's MIDI ports as devices ("client:port"), reached through
// the ports of the program's one JACK client. Without a server it lists
// nothing and says nothing.
#include <memory>

#include "engine/live/device_catalog.h"
#include "engine/live/jack/jack_session.h"

namespace corvala::live {

class JackBackend : public MidiBackend {
  public:
    // Lists ports and checks for the server through jack, which other
    // backends of the catalogue may share; without one it keeps a session of
    // its own.
    explicit JackBackend(std::shared_ptr<JackSession> jack = {});

    std::vector<DeviceInfo> inputs() override;
    std::vector<DeviceInfo> outputs() override;
    std::unique_ptr<InputConnection> openInput(const std::string& name,
                                               InputCallback callback) override;
    std::unique_ptr<OutputConnection> openOutput(const std::string& name) override;
    // The server's name while it answers.
    void addInUse(InUse& in) override;
    // By the server's notifications (see JackSession).
    void watchChanges(std::function<void()> changed) override {
        jack_->watchChanges(std::move(changed));
    }

  private:
    std::shared_ptr<JackSession> jack_;
};

// True when a JACK server answers, through a client opened and closed for the
// question; never starts a server, never prints. For a one-off check: the
// backends ask their JackSession.
bool jackServerAnswers();

} // namespace corvala::live
