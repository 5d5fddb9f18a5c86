// The built-in synthesizer really sounds: rendered offline through the same
// path the audio driver uses, gains included.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "live/error.h"
#include "live/soundfont_search.h"
#include "live/synth_engine.h"

using namespace corvala::live;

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

TEST(SynthSetup, OfflineEngineHasNoDriverAndMissingFontsAreAnError) {
    SynthEngine engine(SynthEngine::Audio::Offline);
    EXPECT_FALSE(engine.hasAudioDriver());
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
