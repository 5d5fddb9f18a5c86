// The built-in synthesizer really sounds: rendered offline through the same
// path the audio driver uses, gains included.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <fluidsynth.h>
#ifdef __SANITIZE_ADDRESS__
extern "C" size_t __sanitizer_get_current_allocated_bytes(); // AddressSanitizer's runtime
#endif

#include "core/error.h"
#include "core/log_listener.h"
#include "engine/live/jack/jack_session.h"
#include "engine/live/midi_ports.h"
#include "engine/live/synth/audio_driver_choice.h"
#include "engine/live/synth/soundfont_search.h"
#include "engine/live/synth/synth_backend.h"
#include "engine/live/synth/synth_engine.h"
#include "support/eventually.h"
#include "support/memory_backend.h"

using namespace corvala::live;

namespace corvala::live {
// Holds the backend's lock as its loader or the window does while it works.
class SynthBackendProbe {
  public:
    static std::unique_lock<std::mutex> hold(SynthBackend& backend) {
        return std::unique_lock(backend.mutex_);
    }
};
} // namespace corvala::live

namespace {

double rms(const std::vector<float>& samples) {
    double sum = 0;
    for (float s : samples)
        sum += double(s) * s;
    return samples.empty() ? 0 : std::sqrt(sum / double(samples.size()));
}

struct Synth : testing::Test {
    void play(std::initializer_list<uint8_t> bytes) {
        const std::vector<uint8_t> b(bytes);
        engine.send(b.data(), b.size());
    }
    // Renders about `seconds` of audio and returns the last 50 ms of it.
    SynthEngine::Stereo tail(double seconds) {
        const int rate = engine.sampleRate();
        const int block = rate / 20;
        SynthEngine::Stereo last;
        for (int done = 0; done < int(seconds * rate); done += block)
            last = engine.render(block);
        return last;
    }
    SynthEngine engine{SynthEngine::Audio::Offline};
};

constexpr double audible = 0.003;
constexpr double silent = 0.0001;

} // namespace

TEST_F(Synth, ANoteSoundsAndFallsSilentAfterItsRelease) {
    EXPECT_LT(rms(engine.render(4800).left), silent);
    play({0xC0, 25}); // steel-string guitar, as the program sets up
    play({0x90, 64, 100});
    const auto sounding = tail(0.3);
    EXPECT_GT(rms(sounding.left), audible);
    EXPECT_GT(rms(sounding.right), audible);
    play({0x90, 64, 0}); // a velocity-0 note-on ends it
    const auto after = tail(4.0);
    EXPECT_LT(rms(after.left), silent);
    EXPECT_LT(rms(after.right), silent);
}

TEST_F(Synth, GainsScaleEachSideAndStartAtFull) {
    EXPECT_EQ(engine.volumeLeft(), 65535);
    EXPECT_EQ(engine.volumeRight(), 65535);
    play({0x90, 60, 110});
    const auto full = tail(0.2);
    engine.setVolume(0, 65535);
    const auto leftMuted = engine.render(2400);
    EXPECT_EQ(rms(leftMuted.left), 0.0);
    EXPECT_GT(rms(leftMuted.right), audible);
    engine.setVolume(32768, 0);
    const auto halfLeft = engine.render(2400);
    EXPECT_EQ(rms(halfLeft.right), 0.0);
    EXPECT_GT(rms(halfLeft.left), audible / 2);
    EXPECT_LT(rms(halfLeft.left), rms(full.left));
}

// Rendered as the JACK client renders it, period by period: `seconds` of
// audio, `message` first, and the last period's left side.
std::vector<float> periods(SynthEngine& engine, double seconds, std::vector<uint8_t> message = {}) {
    constexpr uint32_t period = 256;
    std::vector<float> left(period), right(period), all;
    if (!message.empty()) engine.play(message.data(), message.size());
    for (int done = 0; done < int(seconds * engine.sampleRate()); done += period) {
        engine.render(period, left.data(), right.data());
        all.insert(all.end(), left.begin(), left.end());
    }
    return all;
}

// After a second of silence the engine rests (it writes silence without
// rendering); the next note wakes it in the very period it is played in, and
// sounds as on an engine that never rested.
TEST(SynthAtRest, TheNextNoteSoundsAtOnceAsOnAnEngineThatNeverRested) {
    SynthEngine rested(SynthEngine::Audio::Jack), fresh(SynthEngine::Audio::Jack);
    rested.outputOpened();
    fresh.outputOpened();
    EXPECT_LT(rms(periods(rested, 3)), silent);
    const std::vector<float> woken = periods(rested, 0.2, {0x90, 60, 100});
    const std::vector<float> never = periods(fresh, 0.2, {0x90, 60, 100});
    EXPECT_GT(rms({woken.begin(), woken.begin() + 256}), audible / 10) << "silent first period";
    double d = 0;
    for (size_t i = 0; i < never.size(); ++i)
        d = std::max(d, double(std::fabs(woken[i] - never[i])));
    EXPECT_LT(d, 1e-4);
}

// A held note keeps the engine awake however quiet the output is: with both
// gains at 0 for three seconds it is still there when they come back.
TEST(SynthAtRest, AHeldNoteKeepsItAwakeWhileTheOutputIsMuted) {
    SynthEngine engine(SynthEngine::Audio::Jack);
    engine.outputOpened();
    engine.play(std::array<uint8_t, 2>{0xC0, 19}.data(), 2); // an organ holds its note
    engine.setVolume(0, 0);
    EXPECT_LT(rms(periods(engine, 3, {0x90, 60, 100})), silent);
    engine.setVolume(65535, 65535);
    EXPECT_GT(rms(periods(engine, 0.1)), audible);
}

TEST(SynthSetup, OfflineEngineHasNoDriverAndMissingFontsAreAnError) {
    SynthEngine engine(SynthEngine::Audio::Offline);
    EXPECT_FALSE(engine.hasAudioDriver());
    EXPECT_EQ(engine.audioBuffer().driver, "");
    EXPECT_EQ(engine.audioBuffer().frames(), 0);
    EXPECT_TRUE(std::filesystem::exists(engine.soundFontPath()));
    EXPECT_THROW(SynthEngine(SynthEngine::Audio::Offline, "/nonexistent/none.sf2"), corvala::Error);
}

TEST(SynthSetup, SoundFontSearchPrefersAFullGeneralMidiFont) {
    namespace fs = std::filesystem;
    const fs::path root = fs::path(CORVALA_BINARY_DIR) / "soundfont_search_test";
    fs::remove_all(root);
    fs::create_directories(root / "a");
    fs::create_directories(root / "b");
    const auto touch = [](const fs::path& p) { std::ofstream(p) << "x"; };
    const std::vector<std::string> folders = {(root / "a").string(), (root / "b").string(),
                                              (root / "missing").string()};
    EXPECT_EQ(findGeneralMidiSoundFont(folders), "");
    touch(root / "a" / "zither.sf2");
    touch(root / "a" / "notes.txt");
    touch(root / "b" / "organ.sf3");
    EXPECT_EQ(findGeneralMidiSoundFont(folders), (root / "a" / "zither.sf2").string());
    fs::remove(root / "a" / "zither.sf2");
    EXPECT_EQ(findGeneralMidiSoundFont(folders), (root / "b" / "organ.sf3").string());
    touch(root / "a" / "TimGM6mb.sf2");
    EXPECT_EQ(findGeneralMidiSoundFont(folders), (root / "a" / "TimGM6mb.sf2").string());
    touch(root / "a" / "default-GM.sf2");
    EXPECT_EQ(findGeneralMidiSoundFont(folders), (root / "a" / "default-GM.sf2").string());
    touch(root / "b" / "FluidR3_GM.sf2");
    EXPECT_EQ(findGeneralMidiSoundFont(folders), (root / "b" / "FluidR3_GM.sf2").string());
    fs::remove_all(root);
}

TEST(SynthSetup, APreparedEngineIsTheOneEveryOpenPlays) {
    SynthBackend backend(SynthEngine::Audio::Offline);
    backend.prepare();
    backend.prepare(); // already being made: no second engine
    const auto output = backend.openOutput(SynthBackend::synthesizerName);
    SynthEngine& engine = backend.engine();
    output->setVolume(100, 200);
    EXPECT_EQ(engine.volumeLeft(), 100);
    const auto again = backend.openOutput(SynthBackend::defaultOutputName);
    EXPECT_EQ(again->volumeRight(), 200);
    EXPECT_EQ(&backend.engine(), &engine);

    SynthBackend neverOpened(SynthEngine::Audio::Offline);
    neverOpened.prepare(); // destroyed while its engine may still be in the making
}

// An engine made while no JACK server answers is offered to the JACK client
// but plays through its own driver until a server takes it: what its output
// is sent meanwhile must reach it, not wait for a JACK cycle that never runs.
TEST(SynthSetup, BeforeAJackServerTakesItTheOutputPlaysTheEngine) {
    const char* previous = std::getenv("JACK_DEFAULT_SERVER");
    const std::string kept = previous ? previous : "";
    setenv("JACK_DEFAULT_SERVER", ("corvala-none-" + std::to_string(getpid())).c_str(), 1);
    {
        auto jack = std::make_shared<JackSession>();
        SynthBackend backend(SynthEngine::Audio::Offline, jack);
        const auto output = backend.openOutput(SynthBackend::synthesizerName);
        SynthEngine& engine = backend.engine();
        EXPECT_FALSE(jack->renders(&engine));
        for (const std::vector<uint8_t>& m : {std::vector<uint8_t>{0xC0, 25}, {0x90, 64, 100}})
            output->post(m.data(), m.size());
        output->flush();
        SynthEngine::Stereo sound;
        for (int i = 0; i < 6; ++i)
            sound = engine.render(engine.sampleRate() / 20);
        EXPECT_GT(rms(sound.left), audible) << "the note did not reach the engine";
    }
    if (previous)
        setenv("JACK_DEFAULT_SERVER", kept.c_str(), 1);
    else
        unsetenv("JACK_DEFAULT_SERVER");
}

TEST(SynthSetup, OnlyAudioDriversWhoseServerCouldAnswerAreTried) {
    namespace fs = std::filesystem;
    const fs::path root = fs::path(CORVALA_BINARY_DIR) / "audio_driver_choice_test";
    fs::remove_all(root);
    const auto touch = [&](const fs::path& p) {
        fs::create_directories(p.parent_path());
        std::ofstream(p) << "";
    };
    touch(root / "withPulse/pulse/native");
    touch(root / "withPipeWire/pipewire-0");
    touch(root / "pipeWireDir/pipewire-0");
    touch(root / "systemPulse/run/pulse/native");
    touch(root / "soundCards/dev/snd/seq");
    fs::create_directories(root / "empty");
    const std::string r = root.string();
    using Drivers = std::vector<std::string>;
    const struct {
        AudioPlaces places;
        Drivers drivers;
    } cases[] = {
        {{r + "/empty", "", "", "", r + "/empty"}, {"jack"}},
        {{r + "/withPulse", "", "", "", r + "/empty"}, {"pulseaudio", "jack"}},
        {{r + "/withPipeWire", "", "", "", r + "/empty"}, {"pipewire", "jack"}},
        {{r + "/empty", "", "", r + "/pipeWireDir", r + "/empty"}, {"pipewire", "jack"}},
        {{r + "/empty", "tcp:host", "", "", r + "/empty"}, {"pulseaudio", "jack"}},
        {{r + "/empty", "", "remote", "", r + "/empty"}, {"pipewire", "jack"}},
        {{r + "/empty", "", "", "", r + "/systemPulse"}, {"pulseaudio", "jack"}},
        {{"", "", "", "", r + "/soundCards"}, {"jack", "alsa"}},
        {{r + "/withPulse", "", "", r + "/pipeWireDir", r + "/soundCards"},
         {"pipewire", "pulseaudio", "jack", "alsa"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(audioDriversToTry(c.places), c.drivers)
            << c.places.runtimeDir << " | " << c.places.pulseServer << " | "
            << c.places.pipeWireRemote << " | " << c.places.pipeWireRuntimeDir << " | "
            << c.places.systemRoot;
    fs::remove_all(root);
}

// FluidSynth logs one line per note it has no voice for; the program's log
// turns a flood of them into one line a second with a count.
TEST_F(Synth, AFloodOfNotesWithoutVoicesLogsOneLineAndACount) {
    const std::filesystem::path capture =
        std::filesystem::temp_directory_path() / "synth_engine_test.stderr";
    std::fflush(stderr);
    const int saved = ::dup(2);
    const int file = ::open(capture.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    ::dup2(file, 2);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 100000; ++i)
        play({static_cast<uint8_t>(0x90 | (i % 16)), static_cast<uint8_t>(i % 128), 100});
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start)
            .count();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    ::close(file);

    std::ifstream in(capture);
    int lines = 0, aboutVoices = 0;
    for (std::string line; std::getline(in, line);) {
        ++lines;
        if (line.find("too many notes at once") != std::string::npos) ++aboutVoices;
    }
    std::filesystem::remove(capture);
    EXPECT_GE(aboutVoices, 1) << "the synthesizer ran out of voices and said so";
    // FluidSynth has two kinds to say here (no voice, a full ring buffer): each
    // gives one line, then at most one count a second, however slow the run.
    EXPECT_LE(lines, 2 * (2 + static_cast<int>(seconds))) << "over " << seconds << " s";
}

// FluidSynth's own line about a missing instrument reaches the player in
// plain words, channels counted from 1, and once, however often the
// programs are sent again (every output open sends all sixteen).
TEST_F(Synth, AMissingInstrumentIsSaidOnceInPlainWords) {
    std::vector<std::string> lines;
    // Only the lines about instruments: the flood before may still report.
    corvala::LogListener listener([&](const std::string& line) {
        if (line.find("SoundFont") != std::string::npos) lines.push_back(line);
    });
    for (int open = 0; open < 3; ++open) {
        fluid_log(FLUID_WARN,
                  "Instrument not found on channel %d [bank=%d prog=%d], substituted "
                  "[bank=%d prog=%d]",
                  9, 128, 93, 128, 0);
        fluid_log(FLUID_WARN, "No preset found on channel %d [bank=%d prog=%d]", 12, 0, 93);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "built-in synthesizer: its SoundFont has no drum kit 93 for channel 10; "
                         "it plays drum kit 0 instead",
                         "built-in synthesizer: its SoundFont has no program 93 for channel 13; "
                         "that channel is silent"}));
}

// A program change sent through an output reaches the engine only once its
// samples are read (nothing is left for the thread that plays it to read),
// and a note sent right behind it waits for it: it sounds exactly as the
// same program and note on a fresh engine, and unlike the program before.
TEST(SynthLoading, AProgramIsReadBeforeItsChangeAndANoteBehindItWaits) {
    SynthBackend backend(SynthEngine::Audio::Offline);
    const auto output = backend.openOutput(SynthBackend::synthesizerName);
    const uint8_t organ[2] = {0xC0, 19}, note[3] = {0x90, 60, 100};
    output->post(organ, 2);
    output->post(note, 3);
    backend.settle();
    SynthEngine& engine = backend.engine();
    EXPECT_TRUE(engine.programLoaded(0, 19));
    EXPECT_FALSE(engine.programLoaded(0, 20));
    const SynthEngine::Stereo heard = engine.render(4800);

    auto reference = [&](uint8_t program) {
        SynthEngine fresh(SynthEngine::Audio::Offline, backend.soundFont());
        const uint8_t change[2] = {0xC0, program};
        fresh.send(change, 2);
        fresh.send(note, 3);
        return fresh.render(4800).left;
    };
    auto difference = [&](const std::vector<float>& other) {
        double d = 0;
        for (size_t i = 0; i < other.size(); ++i)
            d = std::max(d, double(std::fabs(other[i] - heard.left[i])));
        return d;
    };
    EXPECT_GT(rms(heard.left), 1e-3);
    EXPECT_LT(difference(reference(19)), 1e-6);
    EXPECT_GT(difference(reference(0)), 1e-3);
}

namespace {

// The live path without JACK: a guitar input on a device thread (RtMidi's, in
// the program; here a thread of the test calling the same input callback)
// retuned to the built-in synthesizer, with the backend's lock held by
// another thread (for at most five seconds, so a sender that waits for it
// fails the test instead of hanging it).
struct SynthFromADevice : testing::Test {
    SynthFromADevice() {
        guitar.addInput("Guitar");
        out.DeviceCount();
        out.setDeviceID(0); // the built-in synthesizer
        out.setAction(1);
        StripState state;
        state.active[0] = true;
        strips.publish(state);
        in.DeviceCount();
        in.setDeviceID(0);
        in.route(out, strips);
        in.setAction(1);
        in.setAction(4);
        synth.settle(); // the engine is made
    }
    ~SynthFromADevice() override { letGo(); }
    void holdTheLock() {
        std::atomic<bool> held{false};
        holder = std::thread([&] {
            const auto lock = SynthBackendProbe::hold(synth);
            held = true;
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!release && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        ASSERT_TRUE(corvala::testing::eventually([&] { return held.load(); }));
    }
    void letGo() {
        release = true;
        if (holder.joinable()) holder.join();
    }
    // Plays on a thread of its own; true when that returned within 0.5 s.
    bool playsAtOnce(const std::vector<uint8_t>& message) {
        std::atomic<bool> returned{false};
        std::thread device([&] {
            guitar.inject("Guitar", message);
            returned = true;
        });
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        while (!returned && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const bool atOnce = returned;
        if (!atOnce) letGo();
        device.join();
        return atOnce;
    }

    DeviceCatalog catalog;
    MemoryBackend& guitar = catalog.add(std::make_unique<MemoryBackend>());
    SynthBackend& synth = catalog.add(std::make_unique<SynthBackend>(SynthEngine::Audio::Offline));
    MidiOutputPort out{catalog};
    MidiInputPort in{catalog};
    StripStateCell strips;
    std::thread holder;
    std::atomic<bool> release{false};
};

// The loudest difference between `heard` and the note played with `program`
// on channel 1 of a fresh engine.
double differenceFrom(const std::string& soundFont, uint8_t program,
                      const std::vector<float>& heard) {
    SynthEngine fresh(SynthEngine::Audio::Offline, soundFont);
    const uint8_t change[2] = {0xC0, program}, note[3] = {0x90, 60, 100};
    fresh.send(change, 2);
    fresh.send(note, 3);
    const std::vector<float> left = fresh.render(static_cast<int>(heard.size())).left;
    double d = 0;
    for (size_t i = 0; i < left.size(); ++i)
        d = std::max(d, double(std::fabs(left[i] - heard[i])));
    return d;
}

} // namespace

TEST_F(SynthFromADevice, ANoteGoesStraightOnWithoutTheLockAndSounds) {
    holdTheLock();
    EXPECT_TRUE(playsAtOnce({0x90, 60, 100})) << "the device thread waited for the lock";
    letGo();
    synth.settle();
    const SynthEngine::Stereo heard = synth.engine().render(4800);
    EXPECT_GT(rms(heard.left), 1e-3);
    EXPECT_LT(differenceFrom(synth.soundFont(), 0, heard.left), 1e-6);
}

// The window chose an instrument whose program is not handed on yet (the
// loader is held up by the lock): the note waits behind it and sounds as that
// program, not as the one before.
TEST_F(SynthFromADevice, ANoteBehindAProgramChangeStillWaitingTakesNoLockAndKeepsItsPlace) {
    holdTheLock();
    const auto before = std::chrono::steady_clock::now();
    out.sendNow(corvala::midi::Message::programChange(0, 19));
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(500))
        << "the window waited for the lock";
    EXPECT_TRUE(playsAtOnce({0x90, 60, 100})) << "the device thread waited for the lock";
    letGo();
    synth.settle();
    SynthEngine& engine = synth.engine();
    EXPECT_TRUE(engine.programLoaded(0, 19));
    const SynthEngine::Stereo heard = engine.render(4800);
    EXPECT_GT(rms(heard.left), 1e-3);
    EXPECT_LT(differenceFrom(synth.soundFont(), 19, heard.left), 1e-6);
    EXPECT_GT(differenceFrom(synth.soundFont(), 0, heard.left), 1e-3);
}

// A program that no channel chooses any more lets go of its samples once its
// notes have ended: not while a note of it still rings after the change (that
// note sounds on), and it sounds again when chosen again. What malloc holds
// shows it; the engine is rendered as an audio thread would, with the real
// time the loader waits for meanwhile.
TEST(SynthLoading, AProgramNoChannelChoosesIsFreedOnceItsNotesHaveEnded) {
    SynthBackend backend(SynthEngine::Audio::Offline);
    const auto output = backend.openOutput(SynthBackend::synthesizerName);
    SynthEngine& engine = backend.engine();
    const auto send = [&](std::vector<uint8_t> m) { output->post(m.data(), m.size()); };
    const auto chooseEverywhere = [&](uint8_t program) {
        for (uint8_t c = 0; c < 16; ++c)
            send({static_cast<uint8_t>(0xC0 | c), program});
        backend.settle();
    };
    const auto heap = [] { // in use now; AddressSanitizer's malloc keeps its own count
#ifdef __SANITIZE_ADDRESS__
        return static_cast<long>(__sanitizer_get_current_allocated_bytes());
#else
        const struct mallinfo2 m = mallinfo2();
        return static_cast<long>(m.uordblks + m.hblkhd);
#endif
    };
    // About 1.5 s of the loader's time, with `seconds` of sound.
    const auto play = [&](double seconds) {
        SynthEngine::Stereo last;
        for (int i = 0; i < 30; ++i) {
            last = engine.render(static_cast<int>(engine.sampleRate() * seconds / 30));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return last;
    };
    constexpr uint8_t piano = 0, guitar = 25;

    chooseEverywhere(guitar);
    play(1); // the piano the engine began with is let go of
    EXPECT_FALSE(engine.programLoaded(0, piano));
    const long withGuitar = heap();
    chooseEverywhere(piano);
    const long pianoCost = heap() - withGuitar;
    ASSERT_GT(pianoCost, 0) << "the piano's samples were read";

    send({0x90, 60, 100});
    chooseEverywhere(guitar);
    EXPECT_GT(rms(play(0.5).left), audible) << "the piano note went on after the change";
    EXPECT_TRUE(engine.programLoaded(0, piano));
    EXPECT_GT(heap(), withGuitar + pianoCost / 2) << "the ringing note's samples were kept";

    send({0x80, 60, 0});
    // The loader looks less often while notes ring: up to a few seconds.
    for (int i = 0; i < 8 && engine.programLoaded(0, piano); ++i)
        play(3);
    EXPECT_FALSE(engine.programLoaded(0, piano));
    EXPECT_LT(heap(), withGuitar + pianoCost / 10) << "the piano's samples were freed";

    chooseEverywhere(piano);
    send({0x90, 64, 100});
    backend.flush();
    EXPECT_GT(rms(engine.render(engine.sampleRate() / 5).left), audible) << "the piano again";
}
