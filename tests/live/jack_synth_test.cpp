// The built-in synthesizer inside the program's JACK client: another JACK
// program plays a note into the window's input and a third one listens to
// the synthesizer's audio outputs.
#include "support/form_fixture.h"

#include "engine/live/jack/jack_backend.h"
#include "engine/live/synth/synth_backend.h"
#include "support/device_choice.h"
#include "support/jack_listener.h"
#include "support/jack_peer.h"

using corvala::live::DeviceCatalog;
using corvala::live::JackBackend;
using corvala::live::JackSession;
using corvala::live::SynthBackend;
using corvala::live::SynthEngine;
using corvala::shell::DropDownList;
using corvala::testing::Listener;
using corvala::testing::Peer;
using namespace corvala::testing;

namespace {

constexpr float kLevel = 1e-3f; // −60 dBFS

// Frames from a note-on at frame 0 to its first sample above kLevel,
// rendered offline in 64-frame blocks.
int offlineAttack(const Peer::Bytes& note) {
    SynthEngine engine(SynthEngine::Audio::Offline);
    engine.send(note.data(), note.size());
    for (int block = 0; block < 100; ++block) {
        const SynthEngine::Stereo s = engine.render(64);
        for (int i = 0; i < 64; ++i)
            if (std::max(std::fabs(s.left[i]), std::fabs(s.right[i])) > kLevel)
                return block * 64 + i;
    }
    return -1;
}

class SynthInJackCycle : public FormFixture {
  protected:
    void SetUp() override {
        if (!corvala::live::jackServerAnswers())
            GTEST_SKIP() << "no JACK server (scripts/jack-server.sh start)";
        app();
        peer = std::make_unique<Peer>();
        listener = std::make_unique<Listener>(kLevel);
        ASSERT_TRUE(peer->ok() && listener->ok());
        auto jack = std::make_shared<JackSession>();
        catalog = std::make_unique<DeviceCatalog>();
        catalog->add(std::make_unique<SynthBackend>(SynthEngine::Audio::Driver, jack));
        catalog->add(std::make_unique<JackBackend>(jack));
        programFolder = std::make_unique<QTemporaryDir>();
        form = std::make_unique<corvala::shell::Form1>(
            *catalog,
            corvala::shell::TipPlaces{programFolder->path(), programFolder->filePath("t.ini")});
        form->startUp();
        choose("Combo2", peer->outName());
        choose("Combo1", SynthBackend::synthesizerName);
        ASSERT_TRUE(listener->connectFrom("Corvala:synth_left", "Corvala:synth_right"));
    }
    void TearDown() override {
        FormFixture::TearDown();
        listener.reset();
        peer.reset();
    }
    void choose(const char* list, const std::string& device) {
        corvala::testing::chooseDevice(control<DropDownList>(list), device);
    }
    // The sounds heard within `ms` from now.
    std::vector<uint32_t> listen(int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return listener->onsets();
    }

    std::unique_ptr<Peer> peer;
    std::unique_ptr<Listener> listener;
};

} // namespace

// The note sounds in the cycle it was played in, at most one FluidSynth block
// later than the synthesizer's own attack of a piano note (the open's
// program changes may choose a faster one), wherever in the cycle it falls
// (the test server's period is thousands of frames); a note
// played while another output is chosen stays silent.
TEST_F(SynthInJackCycle, ANoteSoundsInTheCycleItArrivesAtItsFrame) {
    const Peer::Bytes note = {0x90, 64, 100}, release = {0x90, 64, 0};
    const int attack = offlineAttack(note);
    ASSERT_GE(attack, 0);
    listen(300); // connections settle; the open's program changes make no sound
    const auto before = listener->onsets().size();
    for (uint32_t offset : {0u, peer->period() / 2 + 5}) {
        peer->sendAt(note, offset);
        listen(400);
        peer->send(release);
        listen(3000); // the release fades to silence
    }
    const auto sent = peer->sentTimed();
    ASSERT_EQ(sent.size(), 4u);
    const auto heard = listener->onsets();
    ASSERT_EQ(heard.size(), before + 2);
    for (int i = 0; i < 2; ++i) {
        const int64_t delay = static_cast<int32_t>(heard[before + i] - sent[2 * i].frame);
        EXPECT_GE(delay, 0) << "note " << i;
        EXPECT_LE(delay, attack + 64) << "note " << i;
    }

    choose("Combo1", peer->inName());
    listen(2500); // the synthesizer's release tail ends
    const auto silentFrom = listener->onsets().size();
    peer->send(note);
    EXPECT_EQ(listen(500).size(), silentFrom);
    peer->send(release);
}
