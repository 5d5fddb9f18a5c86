#include "engine/live/synth/synth_engine.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fluidsynth.h>
#include <mutex>
#include <set>
#include <string>

#include "core/error.h"
#include "core/guard.h"
#include "core/rate_limited_log.h"
#include "engine/live/jack/jack_quiet.h"
#include "engine/live/library_words.h"
#include "engine/live/synth/audio_driver_choice.h"
#include "engine/live/synth/soundfont_search.h"

namespace corvala::live {

namespace {

constexpr int kSampleRate = 48000;

void discard(int, const char*, void*) {}

// FluidSynth's last error of this thread, for the line that says why a
// SoundFont could not be loaded.
thread_local std::string lastFluidError;
void keepError(int, const char* message, void*) {
    lastFluidError = message ? message : "";
}

// In the player's words. A flood of one message (a voice that cannot be
// allocated, once per note) gives one line a second with a count; a missing
// instrument is said once per channel and program, not at every output open.
void rateLimited(int, const char* message, void*) {
    const PlayerLine line = synthLineInPlayerWords(message ? message : "");
    if (!line.once) {
        logRateLimited(line.kind, line.text);
        return;
    }
    static std::mutex mutex;
    static std::set<std::string> said;
    {
        const std::lock_guard lock(mutex);
        if (!said.insert(line.kind).second) return;
    }
    logLine(line.text);
}

void routeFluidLog() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN})
            fluid_set_log_function(level, rateLimited, nullptr);
    });
}

// FluidSynth logs every driver it fails to start; those lines are no news.
class QuietFluid {
  public:
    QuietFluid() {
        lastFluidError.clear();
        for (int i = 0; i < count; ++i)
            previous_[i] = fluid_set_log_function(
                levels[i], levels[i] <= FLUID_ERR ? keepError : discard, nullptr);
    }
    ~QuietFluid() {
        for (int i = 0; i < count; ++i)
            fluid_set_log_function(levels[i], previous_[i], nullptr);
    }

  private:
    static constexpr int count = 5;
    static constexpr int levels[count] = {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO,
                                          FLUID_DBG};
    fluid_log_function_t previous_[count] = {};
};

void applyGain(float* samples, int frames, uint16_t gain) {
    if (gain == 65535) return;
    const float g = static_cast<float>(gain) / 65535.0f;
    for (int i = 0; i < frames; ++i)
        samples[i] *= g;
}

} // namespace

SynthEngine::SynthEngine(Audio audio, const std::string& soundFont, bool choosePrograms)
    : soundFont_(soundFont.empty() ? defaultSoundFont() : soundFont) {
    if (soundFont_.empty())
        throw Error("built-in synthesizer: no General MIDI SoundFont in the system's folders");
    std::error_code ec;
    if (!std::filesystem::is_regular_file(soundFont_, ec))
        throw Error("built-in synthesizer: the SoundFont " + soundFont_ + " is not there");
    routeFluidLog();
    settings_ = new_fluid_settings();
    fluid_settings_setnum(settings_, "synth.sample-rate", kSampleRate);
    // Samples are read when a program is chosen, not the whole font at once.
    fluid_settings_setint(settings_, "synth.dynamic-sample-loading", 1);
    // Each voice costs about 11 kB: 128 are many more than sixteen strings
    // and a played-along file sound at once (FluidSynth's default of 256
    // took 1.4 MB more).
    fluid_settings_setint(settings_, "synth.polyphony", 128);
    fluid_settings_setint(settings_, "audio.period-size", 64);
    fluid_settings_setint(settings_, "audio.periods", 2);
    fluid_settings_setint(settings_, "audio.jack.autoconnect", 1);
    fluid_settings_setstr(settings_, "audio.jack.id", "Corvala synth");
    if (audio == Audio::Jack) fluid_settings_setint(settings_, "synth.threadsafe-api", 0);
    countsVoices_ = audio == Audio::Jack;
    synth_ = new_fluid_synth(settings_);
    if (synth_) {
        QuietFluid quiet; // the Error below says it in one line
        soundFontId_ = fluid_synth_sfload(synth_, soundFont_.c_str(), choosePrograms ? 1 : 0);
    }
    if (soundFontId_ == FLUID_FAILED || !synth_) {
        const std::string why = lastFluidError.empty() ? "" : " (" + lastFluidError + ")";
        if (synth_) delete_fluid_synth(synth_);
        delete_fluid_settings(settings_);
        throw Error("built-in synthesizer: cannot load the SoundFont " + soundFont_ + why);
    }
    if (audio == Audio::Driver) startAudio();
}

SynthEngine::~SynthEngine() {
    if (driver_) delete_fluid_audio_driver(driver_);
    delete_fluid_synth(synth_);
    delete_fluid_settings(settings_);
}

void SynthEngine::stopAudioDriver() {
    if (driver_) delete_fluid_audio_driver(driver_);
    driver_ = nullptr;
}

void SynthEngine::startAudio() {
    forbidJackServerStart();
    {
        QuietFluid quietFluid;
        QuietJack quietJack;
        for (const std::string& name : audioDriversToTry(AudioPlaces::ofThisProcess())) {
            // A driver this FluidSynth was built without cannot be set.
            if (fluid_settings_setstr(settings_, "audio.driver", name.c_str()) != FLUID_OK)
                continue;
            driver_ = new_fluid_audio_driver2(settings_, &SynthEngine::process, this);
            if (driver_) {
                driverName_ = name;
                return;
            }
        }
    }
    logLine("built-in synthesizer: no audio output works; it stays silent");
}

int SynthEngine::sampleRate() const {
    double rate = 0;
    fluid_settings_getnum(settings_, "synth.sample-rate", &rate);
    return static_cast<int>(rate);
}

void SynthEngine::send(const uint8_t* bytes, size_t length) {
    if (length == 0) return;
    // Before FluidSynth has it: a render that sees the flag renders it.
    stirred_.store(true, std::memory_order_relaxed);
    const int status = bytes[0], ch = status & 0x0F;
    const int d1 = length > 1 ? bytes[1] : 0, d2 = length > 2 ? bytes[2] : 0;
    switch (status & 0xF0) {
    case 0x80:
        fluid_synth_noteoff(synth_, ch, d1);
        break;
    case 0x90:
        fluid_synth_noteon(synth_, ch, d1, d2); // velocity 0 releases the note
        break;
    case 0xA0:
        fluid_synth_key_pressure(synth_, ch, d1, d2);
        break;
    case 0xB0:
        fluid_synth_cc(synth_, ch, d1, d2);
        break;
    case 0xC0:
        fluid_synth_program_change(synth_, ch, d1);
        break;
    case 0xD0:
        fluid_synth_channel_pressure(synth_, ch, d1);
        break;
    case 0xE0:
        fluid_synth_pitch_bend(synth_, ch, d1 | (d2 << 7));
        break;
    default: // system messages mean nothing to the synthesizer
        break;
    }
}

void SynthEngine::loadProgram(int channel, int program) {
    // FluidSynth's default for channel 10 is a drum channel, whose programs
    // are the kits of bank 128.
    const int bank = channel == 9 ? 128 : 0;
    QuietFluid quiet; // a program the font lacks falls back at the change
    fluid_synth_pin_preset(synth_, soundFontId_, bank, program);
    loaded_[programIndex(channel, program)].store(true);
}

std::bitset<256> SynthEngine::loadedPrograms() const {
    std::bitset<256> loaded;
    for (size_t i = 0; i < loaded_.size(); ++i)
        loaded.set(i, loaded_[i].load());
    return loaded;
}

void SynthEngine::unloadProgram(size_t index) {
    if (!loaded_[index].load()) return;
    fluid_synth_unpin_preset(synth_, soundFontId_, index >= 128 ? 128 : 0,
                             static_cast<int>(index & 0x7F));
    loaded_[index].store(false);
}

void SynthEngine::watchVoices(bool on) {
    voices_.store(-1, std::memory_order_relaxed);
    watching_.store(on, std::memory_order_relaxed);
    // An engine at rest renders again, so that its silence is seen.
    if (on) stirred_.store(true, std::memory_order_relaxed);
}

void SynthEngine::setVolume(uint16_t left, uint16_t right) {
    left_.store(left);
    right_.store(right);
}

// Audio thread: the dry signal and both effects mixed into the two outputs,
// which start silent.
float SynthEngine::renderInto(int frames, float* left, float* right) {
    float* out[2] = {left, right};
    float* fx[4] = {left, right, left, right};
    fluid_synth_process(synth_, frames, 4, fx, 2, out);
    float peak = 0;
    for (int i = 0; i < frames; ++i)
        peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
    // The count takes in the voices that this call finished (and with them
    // let go of their samples).
    if (watching_.load(std::memory_order_relaxed))
        voices_.store(fluid_synth_get_active_voice_count(synth_), std::memory_order_relaxed);
    renders_.fetch_add(1, std::memory_order_release);
    applyGain(left, frames, left_.load(std::memory_order_relaxed));
    applyGain(right, frames, right_.load(std::memory_order_relaxed));
    return peak;
}

void SynthEngine::outputOpened() {
    openOutputs_.fetch_add(1, std::memory_order_relaxed);
}

void SynthEngine::outputClosed() {
    tailFrames_.store(2 * static_cast<int64_t>(sampleRate()), std::memory_order_relaxed);
    openOutputs_.fetch_sub(1, std::memory_order_relaxed);
}

// No output chooses the synthesizer (and the tail has faded): silence costs
// nothing to render.
bool SynthEngine::rendering(int frames) {
    callbackFrames_.store(frames, std::memory_order_relaxed);
    return openOutputs_.load(std::memory_order_relaxed) > 0 ||
           tailFrames_.fetch_sub(frames, std::memory_order_relaxed) > 0;
}

// Audio thread. The engine rests after a second of output below −120 dBFS
// (before the gains, so a muted output with a sounding note does not count)
// with no message sent and, where it can be asked without a lock or while
// the loader watches them, no voice left: then only a message can make
// sound, and it wakes the engine.
void SynthEngine::countQuiet(int frames, float peak) {
    constexpr float kSilence = 1e-6f;
    // While the loader waits for silence (watchVoices), the voices it waits
    // for keep the engine awake, so that it sees them end.
    const bool watched =
        watching_.load(std::memory_order_relaxed) && voices_.load(std::memory_order_relaxed) != 0;
    if (peak >= kSilence || watched ||
        (countsVoices_ && fluid_synth_get_active_voice_count(synth_) > 0))
        quietFrames_ = 0;
    else
        quietFrames_ += frames;
}

void SynthEngine::render(uint32_t frames, float* left, float* right) {
    const auto n = static_cast<int>(frames);
    // FluidSynth mixes into what the buffers hold.
    std::fill(left, left + n, 0.0f);
    std::fill(right, right + n, 0.0f);
    if (!rendering(n)) return;
    if (stirred_.load(std::memory_order_relaxed) &&
        stirred_.exchange(false, std::memory_order_relaxed))
        quietFrames_ = 0;
    if (quietFrames_ >= kSampleRate) return; // a second
    countQuiet(n, renderInto(n, left, right));
}

int SynthEngine::process(void* self, int frames, int, float*[], int nout, float* out[]) {
    if (nout < 2) return FLUID_FAILED;
    static_cast<SynthEngine*>(self)->render(static_cast<uint32_t>(frames), out[0], out[1]);
    return FLUID_OK;
}

SynthEngine::AudioBuffer SynthEngine::audioBuffer() const {
    if (!driver_) return {};
    int periods = 1;
    if (driverName_ != "jack") fluid_settings_getint(settings_, "audio.periods", &periods);
    return {driverName_, callbackFrames_.load(std::memory_order_relaxed), periods};
}

SynthEngine::Stereo SynthEngine::render(int frames) {
    if (driver_)
        throw Error("built-in synthesizer: offline rendering needs an engine without audio");
    Stereo s;
    s.left.assign(static_cast<size_t>(std::max(frames, 0)), 0.0f);
    s.right.assign(s.left.size(), 0.0f);
    if (frames > 0) renderInto(frames, s.left.data(), s.right.data());
    return s;
}

} // namespace corvala::live
