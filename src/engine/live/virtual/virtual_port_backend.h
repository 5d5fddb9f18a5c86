#pragma once
// The program's own ports that other programs connect to: "Corvala in" (an
// input of this program, so a destination for others) and "Corvala out".
// They exist while opened, over JACK when its server answers, otherwise over
// the ALSA sequencer; with neither they are not listed.
#include <memory>
#include <optional>

#include "engine/live/device_catalog.h"
#include "engine/live/jack/jack_session.h"
#include "engine/live/rtmidi/rtmidi_connection.h"

namespace corvala::live {

class VirtualPortBackend : public MidiBackend {
  public:
    static constexpr const char* inputName = "Corvala in";
    static constexpr const char* outputName = "Corvala out";

    // Checks for the JACK server through jack, which other backends of the
    // catalogue may share; without one it keeps a session of its own.
    explicit VirtualPortBackend(std::shared_ptr<JackSession> jack = {});

    std::vector<DeviceInfo> inputs() override;
    std::vector<DeviceInfo> outputs() override;
    std::unique_ptr<InputConnection> openInput(const std::string& name,
                                               InputCallback callback) override;
    std::unique_ptr<OutputConnection> openOutput(const std::string& name) override;

  private:
    std::optional<MidiApi> availableApi();

    std::shared_ptr<JackSession> jack_;
};

} // namespace corvala::live
