#pragma once
// The built-in synthesizer: one FluidSynth engine with a General MIDI
// SoundFont, played through the first audio driver that works, with a left and
// right gain applied in its audio callback, or rendered by the program's own
// JACK client.
#include <array>
#include <atomic>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/live/jack/jack_audio_source.h"

typedef struct _fluid_hashtable_t fluid_settings_t;
typedef struct _fluid_synth_t fluid_synth_t;
typedef struct _fluid_audio_driver_t fluid_audio_driver_t;

namespace corvala::live {

class SynthEngine : public JackAudioSource {
  public:
    // Jack: no driver; the program's JACK client plays and renders it on its
    // process thread (play, render), the only thread that may touch it, so
    // FluidSynth takes no lock.
    enum class Audio { Driver, Offline, Jack };

    // Loads the SoundFont (defaultSoundFont() unless one is given): its
    // presets only; a program's samples are read when a channel chooses it
    // (or loadProgram() pins it), so memory holds the programs in use. With
    // Audio::Driver it tries pipewire, pulseaudio, jack and
    // alsa in turn, skipping those that cannot work here
    // (audioDriversToTry); when none works it logs one line and stays silent.
    // Throws corvala::Error without a usable SoundFont, saying why.
    // Every channel takes program 0 (drum kit 0 on channel 10), unless
    // `choosePrograms` is false: then no channel sounds until its program is
    // chosen, which spares reading samples that are about to be let go of.
    explicit SynthEngine(Audio audio, const std::string& soundFont = {},
                         bool choosePrograms = true);
    ~SynthEngine() override;
    SynthEngine(const SynthEngine&) = delete;
    SynthEngine& operator=(const SynthEngine&) = delete;

    // Any thread (Audio::Jack: the process thread only): plays one short
    // message; it wakes an engine at rest (see render).
    void send(const uint8_t* bytes, size_t length);
    void play(const uint8_t* bytes, size_t length) override { send(bytes, length); }
    // The audio thread: the next frames, gains applied, or silence while no
    // output is open (see outputOpened). At rest, once a second of silence
    // was rendered with no message sent and (Audio::Jack) no voice left,
    // silence is written without rendering, so a chosen synthesizer costs
    // nothing while nothing plays; the next message wakes it for the very
    // frames after it.
    void render(uint32_t frames, float* left, float* right) override;

    // GUI thread: an output of the engine opened or closed. The audio driver
    // renders only while one is open, and for two seconds after the last
    // closes so that released notes fade; otherwise it writes silence.
    void outputOpened();
    void outputClosed();

    // Gains of the left and right output channel, 0..65535 (65535 = unity).
    // Any thread.
    uint16_t volumeLeft() const { return left_.load(); }
    uint16_t volumeRight() const { return right_.load(); }
    void setVolume(uint16_t left, uint16_t right);

    // Offline engines only: renders the next frames, gains applied.
    struct Stereo {
        std::vector<float> left, right;
    };
    Stereo render(int frames);

    // Any thread but the driver's: stops the audio driver for good, so that
    // the program's JACK client can render the engine instead (its lock
    // then only ever taken by that client's process thread).
    void stopAudioDriver();

    bool hasAudioDriver() const { return driver_ != nullptr; }
    // The FluidSynth name of the audio driver in use, empty without one.
    const std::string& audioDriverName() const { return driverName_; }

    // The audio buffer in use: frames per driver callback, as last seen (0
    // before the first callback or without a driver), times the periods the
    // driver queues ahead (the audio.periods setting; 1 for JACK, which is
    // rendered straight into the server's period, and whose further latency
    // its ports report). Any thread.
    struct AudioBuffer {
        std::string driver;
        int periodFrames = 0;
        int periods = 0;
        int frames() const { return periodFrames * periods; }
    };
    AudioBuffer audioBuffer() const;
    const std::string& soundFontPath() const { return soundFont_; }

    // Reads the samples of the program that a program change on this channel
    // (0..15) chooses, and keeps them, so that the change itself reads
    // nothing. Channel 10 takes drum kits. Not the audio thread: for a Jack
    // engine, the one thread that changes programs (SynthBackend's loader),
    // while the process thread has no program change of its own to apply.
    void loadProgram(int channel, int program);
    // Any thread: loadProgram() read it, and it is kept.
    bool programLoaded(int channel, int program) const {
        return loaded_[programIndex(channel, program)].load();
    }
    // Melodic programs 0..127, then drum kits 128..255.
    static size_t programIndex(int channel, int program) {
        return static_cast<size_t>((channel == 9 ? 128 : 0) + (program & 0x7F));
    }
    // The programs loadProgram() read and keeps. Any thread.
    std::bitset<256> loadedPrograms() const;
    // The same thread: lets go of a program loadProgram() read (by
    // programIndex); its samples are freed here, but those a chosen program
    // or a sounding voice still uses. Call it only once no channel chooses
    // the program and silentSince() held after that choice was played, so
    // that the audio thread, which would free them at the voice's end, never
    // has to.
    void unloadProgram(size_t index);
    // Any thread: whether renders count the voices that sound (only while
    // silentSince() is wanted: the count is a FluidSynth call per render).
    void watchVoices(bool on);
    // Any thread: the calls that rendered so far; and whether one that began
    // after `mark` (one more than mark, since the call that was under way
    // then counted too early) ended with no voice, with watchVoices on.
    uint64_t renders() const { return renders_.load(std::memory_order_acquire); }
    bool silentSince(uint64_t mark) const {
        return renders() > mark + 1 && voices_.load(std::memory_order_relaxed) == 0;
    }
    int sampleRate() const;

  private:
    static int process(void* self, int frames, int nfx, float* fx[], int nout, float* out[]);
    bool rendering(int frames);
    void countQuiet(int frames, float peak);
    // The frames' loudest sample before the gains.
    float renderInto(int frames, float* left, float* right);
    void startAudio();

    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
    fluid_audio_driver_t* driver_ = nullptr;
    std::string driverName_;
    std::string soundFont_;
    int soundFontId_ = -1;
    std::array<std::atomic<bool>, 256> loaded_{}; // by programIndex: what loadProgram() pinned
    std::atomic<uint16_t> left_{65535}, right_{65535};
    std::atomic<int> callbackFrames_{0}; // written by the audio thread
    std::atomic<bool> watching_{false};
    std::atomic<int> voices_{-1};      // by the audio thread, as the last render left them
    std::atomic<uint64_t> renders_{0}; // ... after voices_
    std::atomic<int> openOutputs_{0};
    std::atomic<int64_t> tailFrames_{0}; // still to render after the last close
    // Rest: set by every send; the audio thread's count of silent frames
    // rendered since, and whether it may ask FluidSynth for its voices
    // without a lock (only where no other thread calls it: Audio::Jack).
    std::atomic<bool> stirred_{true};
    int64_t quietFrames_ = 0;
    bool countsVoices_ = false;
};

} // namespace corvala::live
