#include "engine/live/synth/synth_backend.h"

#include "core/error.h"
#include "engine/live/jack/jack_quiet.h"

namespace corvala::live {

namespace {

class SynthOutput : public OutputConnection {
  public:
    explicit SynthOutput(SynthEngine& engine) : engine_(engine) { engine_.outputOpened(); }
    ~SynthOutput() override { engine_.outputClosed(); }
    void send(const uint8_t* bytes, size_t length) override { engine_.send(bytes, length); }
    bool volumeSupported() const override { return true; }
    uint16_t volumeLeft() const override { return engine_.volumeLeft(); }
    uint16_t volumeRight() const override { return engine_.volumeRight(); }
    void setVolume(uint16_t left, uint16_t right) override { engine_.setVolume(left, right); }

  private:
    SynthEngine& engine_;
};

} // namespace

SynthBackend::SynthBackend(SynthEngine::Audio audio) : audio_(audio) {
    // Here on the GUI thread, not in the engine's worker: setting the
    // environment races with every other thread that reads it.
    forbidJackServerStart();
}

// An engine still being made is waited for, then closed.
SynthBackend::~SynthBackend() = default;

void SynthBackend::prepare() {
    if (engine_ || making_.valid()) return;
    making_ = std::async(std::launch::async,
                         [audio = audio_] { return std::make_unique<SynthEngine>(audio); });
}

SynthEngine& SynthBackend::engine() {
    if (!engine_) engine_ = making_.valid() ? making_.get() : std::make_unique<SynthEngine>(audio_);
    return *engine_;
}

std::vector<DeviceInfo> SynthBackend::outputs() {
    return {{defaultOutputName, DeviceKind::Builtin}, {synthesizerName, DeviceKind::Builtin}};
}

std::unique_ptr<InputConnection> SynthBackend::openInput(const std::string& name, InputCallback) {
    throw Error("MIDI input \"" + name + "\" is not available");
}

std::unique_ptr<OutputConnection> SynthBackend::openOutput(const std::string& name) {
    if (name != defaultOutputName && name != synthesizerName)
        throw Error("MIDI output \"" + name + "\" is not available");
    return std::make_unique<SynthOutput>(engine());
}

} // namespace corvala::live
