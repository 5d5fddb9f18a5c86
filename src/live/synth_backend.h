#pragma once
// The outputs played by the built-in synthesizer: the system's default output
// (device id -1) and the built-in synthesizer itself (id 0). Both use one
// engine, created at the first open and kept, so reopening is instant.
#include <memory>

#include "live/device_catalog.h"
#include "live/synth_engine.h"

namespace corvala::live {

class SynthBackend : public MidiBackend {
  public:
    static constexpr const char* defaultOutputName = "Default MIDI output";
    static constexpr const char* synthesizerName = "Built-in synthesizer";

    explicit SynthBackend(SynthEngine::Audio audio) : audio_(audio) {}

    // The engine, created on first use. GUI thread.
    SynthEngine& engine();

    std::vector<DeviceInfo> inputs() override { return {}; }
    std::vector<DeviceInfo> outputs() override;
    std::unique_ptr<InputConnection> openInput(const std::string& name,
                                               InputCallback callback) override;
    std::unique_ptr<OutputConnection> openOutput(const std::string& name) override;

  private:
    SynthEngine::Audio audio_;
    std::unique_ptr<SynthEngine> engine_;
};

} // namespace corvala::live
