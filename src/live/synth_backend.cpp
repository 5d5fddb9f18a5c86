/*
 * Serves the two built-in output names from one SynthEngine that is created on first use. Each
 * openOutput wraps that shared engine in a SynthOutput, which passes bytes and volume calls
 * straight to it.
 */
#include "live/synth_backend.h"

#include "live/error.h"

namespace corvala::live {

namespace {

class SynthOutput : public OutputConnection {
  public:
    explicit SynthOutput(SynthEngine& engine) : engine_(engine) {}
    void send(const uint8_t* bytes, size_t length) override { engine_.send(bytes, length); }
    bool volumeSupported() const override { return true; }
    uint16_t volumeLeft() const override { return engine_.volumeLeft(); }
    uint16_t volumeRight() const override { return engine_.volumeRight(); }
    void setVolume(uint16_t left, uint16_t right) override { engine_.setVolume(left, right); }

  private:
    // A reference, not ownership: the backend's engine_ must outlive every SynthOutput it hands
    // out.
    SynthEngine& engine_;
};

} // namespace

SynthEngine& SynthBackend::engine() {
    // Each open of either name after the first gets this same engine.
    if (!engine_) engine_ = std::make_unique<SynthEngine>(audio_);
    return *engine_;
}

std::vector<DeviceInfo> SynthBackend::outputs() {
    return {{defaultOutputName, DeviceKind::Builtin}, {synthesizerName, DeviceKind::Builtin}};
}

std::unique_ptr<InputConnection> SynthBackend::openInput(const std::string& name, InputCallback) {
    // inputs lists nothing, so every name is refused here.
    throw Error("MIDI input \"" + name + "\" is not available");
}

std::unique_ptr<OutputConnection> SynthBackend::openOutput(const std::string& name) {
    if (name != defaultOutputName && name != synthesizerName)
        throw Error("MIDI output \"" + name + "\" is not available");
    // Names are matched exactly, case included.
    return std::make_unique<SynthOutput>(engine());
}

} // namespace corvala::live
