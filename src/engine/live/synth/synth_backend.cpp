#include "engine/live/synth/synth_backend.h"

#include "core/error.h"
#include "core/steady_ms.h"
#include "engine/live/jack/jack_quiet.h"
#include "engine/live/output_writer.h"

namespace corvala::live {

namespace {

class SynthOutput : public OutputConnection {
  public:
    // With `jack`, messages go to the engine through its process callback;
    // otherwise through a writer thread of their own.
    SynthOutput(SynthEngine& engine, JackSession* jack) : engine_(engine), jack_(jack) {
        if (!jack_)
            writer_ = std::make_unique<OutputWriter>(
                [&engine](const uint8_t* bytes, size_t length) { engine.send(bytes, length); });
        engine_.outputOpened();
    }
    ~SynthOutput() override {
        writer_.reset(); // what is due is played first
        engine_.outputClosed();
    }
    void post(const uint8_t* bytes, size_t length, Clock::time_point when) override {
        if (jack_)
            jack_->postToSynth(bytes, length, steadyUsOf(when));
        else
            writer_->post(bytes, length, when);
    }
    void dropQueued() override {
        if (jack_)
            jack_->clearSynthTimed();
        else
            writer_->drop();
    }
    void flush() override {
        if (jack_)
            jack_->flush();
        else
            writer_->flush();
    }
    bool volumeSupported() const override { return true; }
    uint16_t volumeLeft() const override { return engine_.volumeLeft(); }
    uint16_t volumeRight() const override { return engine_.volumeRight(); }
    void setVolume(uint16_t left, uint16_t right) override { engine_.setVolume(left, right); }

  private:
    SynthEngine& engine_;
    JackSession* jack_;
    std::unique_ptr<OutputWriter> writer_;
};

} // namespace

SynthBackend::SynthBackend(SynthEngine::Audio audio, std::shared_ptr<JackSession> jack)
    : audio_(audio), jack_(std::move(jack)) {
    // Here on the GUI thread, not in the engine's worker: setting the
    // environment races with every other thread that reads it.
    forbidJackServerStart();
}

// An engine still being made is waited for, then closed; the JACK client
// lets go of it first.
SynthBackend::~SynthBackend() {
    if (attached_) jack_->attachSynth(nullptr);
}

void SynthBackend::prepare() {
    if (engine_ || making_.valid()) return;
    inJack_ = audio_ == SynthEngine::Audio::Driver && jack_ && jack_->serverAnswers();
    making_ = std::async(std::launch::async, [audio = inJack_ ? SynthEngine::Audio::Jack : audio_] {
        return std::make_unique<SynthEngine>(audio);
    });
}

void SynthBackend::addInUse(InUse& in) {
    if (!engine_ && making_.valid()) {
        try {
            engine_ = making_.get();
        } catch (const std::exception&) {
            return; // no SoundFont; the next open tries again and says why
        }
    }
    if (engine_) in.soundFont = engine_->soundFontPath();
}

SynthEngine& SynthBackend::engine() {
    if (!engine_) {
        prepare();
        engine_ = making_.get();
    }
    // A JACK client that could not take it (its server went away meanwhile)
    // is asked again at the next open.
    if (inJack_ && !attached_) {
        jack_->attachSynth(engine_.get());
        attached_ = true;
    }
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
    SynthEngine& synth = engine();
    return std::make_unique<SynthOutput>(synth, inJack_ ? jack_.get() : nullptr);
}

} // namespace corvala::live
