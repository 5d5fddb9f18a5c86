#pragma once
// The outputs played by the built-in synthesizer: the system's default output
// (device id -1) and the built-in synthesizer itself (id 0). Both use one
// engine, created at the first open (or made ready beforehand by prepare())
// and kept, so reopening is instant. When a JACK server answers as the engine
// is made, the program's JACK client renders it (two audio outputs, each
// message at its frame); otherwise it plays through an audio driver.
#include <future>
#include <memory>

#include "engine/live/device_catalog.h"
#include "engine/live/jack/jack_session.h"
#include "engine/live/synth/synth_engine.h"

namespace corvala::live {

class SynthBackend : public MidiBackend {
  public:
    static constexpr const char* defaultOutputName = "Default MIDI output";
    static constexpr const char* synthesizerName = "Built-in synthesizer";

    // With `jack`, a Driver engine becomes a Jack one while its server answers.
    explicit SynthBackend(SynthEngine::Audio audio, std::shared_ptr<JackSession> jack = {});
    ~SynthBackend() override;

    // Starts making the engine on a worker thread (loading the SoundFont and
    // starting the audio driver take a while), so that the first open finds
    // it ready. Does nothing once the engine exists or is being made. GUI
    // thread.
    void prepare();

    // The engine, created on first use; waits for one that prepare() is
    // making. A failure throws corvala::Error, and the next call tries again.
    // GUI thread.
    SynthEngine& engine();

    std::vector<DeviceInfo> inputs() override { return {}; }
    std::vector<DeviceInfo> outputs() override;
    std::unique_ptr<InputConnection> openInput(const std::string& name,
                                               InputCallback callback) override;
    std::unique_ptr<OutputConnection> openOutput(const std::string& name) override;

  private:
    SynthEngine::Audio audio_;
    std::shared_ptr<JackSession> jack_;
    bool inJack_ = false;   // the engine is (or is being made) a Jack one
    bool attached_ = false; // the JACK client renders it, or takes it when it can
    std::unique_ptr<SynthEngine> engine_;
    std::future<std::unique_ptr<SynthEngine>> making_; // valid while prepare()'s work is pending
};

} // namespace corvala::live
