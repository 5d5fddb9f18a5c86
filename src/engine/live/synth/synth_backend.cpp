#include "engine/live/synth/synth_backend.h"

#include <optional>

#include "core/error.h"
#include "core/steady_ms.h"
#include "engine/live/jack/jack_quiet.h"
#include "engine/live/output_writer.h"

namespace corvala::live {

namespace {

class SynthOutput : public OutputConnection {
  public:
    // While `jack` renders the engine, messages go to it through its process
    // callback; before (no JACK, or an engine that plays through its audio
    // driver until a server answers), through a writer thread of their own.
    SynthOutput(SynthEngine& engine, JackSession* jack)
        : engine_(engine), jack_(jack),
          writer_(std::in_place,
                  [&engine](const uint8_t* bytes, size_t length) { engine.send(bytes, length); }) {
        engine_.outputOpened();
    }
    ~SynthOutput() override {
        writer_.reset(); // what is due is played first
        engine_.outputClosed();
    }
    void post(const uint8_t* bytes, size_t length, Clock::time_point when) override {
        if (inJack())
            jack_->postToSynth(bytes, length, steadyUsOf(when));
        else
            writer_->post(bytes, length, when);
    }
    void dropQueued() override {
        writer_->drop();
        if (inJack()) jack_->clearSynthTimed();
    }
    void flush() override {
        writer_->flush();
        if (inJack()) jack_->flush();
    }
    bool volumeSupported() const override { return true; }
    uint16_t volumeLeft() const override { return engine_.volumeLeft(); }
    uint16_t volumeRight() const override { return engine_.volumeRight(); }
    void setVolume(uint16_t left, uint16_t right) override { engine_.setVolume(left, right); }

  private:
    SynthEngine& engine_;
    JackSession* jack_;
    std::optional<OutputWriter> writer_;

    // Any thread: once the JACK client renders the engine it does so until
    // the engine is closed.
    bool inJack() const { return jack_ && jack_->renders(&engine_); }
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
    // Made while no server answered: the JACK client takes it over as soon
    // as one does (the program started before the server).
    if (!inJack_ && jack_ && !attached_) {
        SynthEngine* engine = engine_.get();
        jack_->offerSynth(engine, [engine] { engine->stopAudioDriver(); });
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
    return std::make_unique<SynthOutput>(synth, jack_.get());
}

} // namespace corvala::live
