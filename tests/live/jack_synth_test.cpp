// The built-in synthesizer inside the program's JACK client: another JACK
// program plays a note into the window's input and a third one listens to
// the synthesizer's audio outputs.
#include "support/form_fixture.h"

#include "engine/live/jack/jack_backend.h"
#include "engine/live/synth/synth_backend.h"
#include "support/device_choice.h"
#include "support/jack_listener.h"
#include "support/jack_peer.h"
#include "support/mouse.h"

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
// rendered offline in 64-frame blocks by an engine with the same SoundFont
// and the channel's program.
int offlineAttack(const std::string& soundFont, int program, const corvala::midi::Message& note) {
    SynthEngine engine(SynthEngine::Audio::Offline, soundFont);
    const uint8_t change[2] = {static_cast<uint8_t>(0xC0 | note.channel()),
                               static_cast<uint8_t>(program)};
    engine.send(change, 2);
    const uint8_t on[3] = {static_cast<uint8_t>(note.status), static_cast<uint8_t>(note.data1),
                           static_cast<uint8_t>(note.data2)};
    engine.send(on, 3);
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
        synth = catalog->find<SynthBackend>();
        synth->settle(); // the programs the open sent are read and chosen
        ASSERT_TRUE(listener->connectFrom("Corvala:synth_left", "Corvala:synth_right"));
        form->pump().setWatcher(
            [this](int64_t, const corvala::midi::Message&, const corvala::midi::Message* out) {
                if (out) sentOn.push_back(*out);
            });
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
    SynthBackend* synth = nullptr;
    std::vector<corvala::midi::Message> sentOn; // what the live path sent on
};

} // namespace

// The note sounds in the cycle it was played in, at most one FluidSynth block
// later than the synthesizer's own attack of the note as sent, with the
// channel's program and the SoundFont in use (whichever the machine has),
// wherever in the cycle it falls (the test server's period is thousands of
// frames); a note played while another output is chosen stays silent.
TEST_F(SynthInJackCycle, ANoteSoundsInTheCycleItArrivesAtItsFrame) {
    const Peer::Bytes note = {0x90, 64, 100}, release = {0x90, 64, 0};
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
    ASSERT_FALSE(sentOn.empty());
    const corvala::midi::Message played = sentOn[0];
    ASSERT_TRUE(played.isNoteOn());
    const int attack = offlineAttack(
        synth->soundFont(), form->instruments().ChannelProgram()[played.channel()], played);
    ASSERT_GE(attack, 0);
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

// An instrument chosen for all channels with the mouse takes the place of the
// one before, whose samples are let go of inside the JACK client too once the
// synthesizer is silent; chosen again, it is read again and sounds.
TEST_F(SynthInJackCycle, TheInstrumentLeftIsLetGoOfAndSoundsWhenChosenAgain) {
    SynthEngine& engine = synth->engine();
    const int first = form->instruments().ChannelProgram()[0];
    const int other = first == 33 ? 34 : 33;
    ASSERT_TRUE(engine.programLoaded(0, first));
    chooseWithMouse(control<DropDownList>("ComboPatch"), other);
    synth->settle();
    EXPECT_TRUE(engine.programLoaded(0, other));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !engine.programLoaded(0, first); }, 3000))
        << "the instrument left is still kept";

    chooseWithMouse(control<DropDownList>("ComboPatch"), first);
    synth->settle();
    EXPECT_TRUE(engine.programLoaded(0, first));
    listen(300);
    const auto before = listener->onsets().size();
    peer->send({0x90, 64, 100});
    EXPECT_EQ(listen(500).size(), before + 1) << "the instrument chosen again sounds";
    peer->send({0x90, 64, 0});
}
