// The engine follows the JACK server by its events, on jackd and on
// PipeWire's JACK (scripts/test.sh runs this file on both): a program started
// before the server, a restart whose playback ports come late, a chosen port
// that blinks. Nothing here touches the window once it runs.
#include "support/form_fixture.h"

#include <QTest>

#include <chrono>
#include <thread>

#include "engine/live/jack/jack_backend.h"
#include "engine/live/jack/jack_session.h"
#include "engine/live/synth/synth_backend.h"
#include "engine/live/virtual/virtual_port_backend.h"
#include "support/jack_listener.h"
#include "support/jack_peer.h"
#include "support/own_jack_server.h"

using corvala::live::DeviceCatalog;
using corvala::live::JackBackend;
using corvala::live::JackSession;
using corvala::live::SynthBackend;
using corvala::live::SynthEngine;
using corvala::live::VirtualPortBackend;
using corvala::shell::DropDownList;
using corvala::testing::Listener;
using corvala::testing::OwnJackServer;
using corvala::testing::Peer;
using Clock = std::chrono::steady_clock;

namespace {

constexpr float kLevel = 0.001f;

long long msSince(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

// Runs the window's events until cond holds or ms pass; true when it held.
template <class Cond> bool within(int ms, Cond cond) {
    return QTest::qWaitFor(cond, ms);
}

class ServerEvents : public OwnJackServer {
  protected:
    void SetUp() override {
        OwnJackServer::SetUp();
        if (IsSkipped()) return;
        corvala::testing::app();
        auto jack = std::make_shared<JackSession>();
        catalog = std::make_unique<DeviceCatalog>();
        catalog->add(std::make_unique<SynthBackend>(SynthEngine::Audio::Driver, jack));
        catalog->add(std::make_unique<JackBackend>(jack));
        catalog->add(std::make_unique<VirtualPortBackend>(jack));
    }
    void TearDown() override {
        // The client goes before its server: a client the JACK library opens
        // while the server shuts down can wait inside the library for good.
        form.reset();
        catalog.reset();
        OwnJackServer::TearDown();
    }
    // The window as the program starts it: the synthesizer as output (the
    // first entry), the first input device, if any; tuned to Open G
    // (-2 0 0 0 -2 -2) before anything else happens.
    void openWindow() {
        form = std::make_unique<corvala::shell::Form1>(
            *catalog, corvala::shell::TipPlaces{folder.path(), folder.filePath("t.ini")});
        form->startUp();
        form->control<DropDownList>("Combo3")->setListIndex(3);
    }
    // Whether one of the synthesizer's outputs feeds a physical playback port.
    static bool synthOnPlayback(const Listener& card) {
        for (int c = 0; c < 2; ++c)
            for (const auto& port : card.connections(c))
                if (port.starts_with("Corvala") && port.ends_with(":synth_left")) return true;
        return false;
    }
    static bool synthOnSomePlayback(Peer& peer) {
        for (const auto& port : peer.connectionsOf("Corvala:synth_left"))
            if (peer.isPhysicalInput(port)) return true;
        return false;
    }
    // Plays C4 on string 1 from the peer into the program's input until the
    // window's copy shows it went out retuned (to A#3, Open G's -2); the
    // synthesizer then sounds it.
    bool retunedNoteGoesThrough(Peer& peer, int ms) {
        return within(ms, [&] {
            peer.connect(peer.outName(), "Corvala:in"); // as another program would
            peer.send({0x90, 60, 100});
            peer.send({0x80, 60, 0});
            QTest::qWait(50);
            return form->pump().Message() != 0 && form->pump().Data1() == 58;
        });
    }

    std::unique_ptr<DeviceCatalog> catalog;
    QTemporaryDir folder;
    std::unique_ptr<corvala::shell::Form1> form;
};

// Corvala starts while no server runs; the server starts afterwards. Within
// two seconds its synthesizer plays on the playback ports and a note through
// its input comes out retuned.
TEST_F(ServerEvents, AProgramStartedBeforeTheServerComesUpWithIt) {
    stop();
    openWindow();
    QTest::qWait(300);
    ASSERT_TRUE(start());
    const auto started = Clock::now();
    Peer peer;
    Listener ears(kLevel);
    ASSERT_TRUE(peer.ok() && ears.ok());
    ASSERT_TRUE(within(2000, [&] { return synthOnSomePlayback(peer); }))
        << "the synthesizer's outputs are not on playback ports";
    ASSERT_TRUE(within(
        2000, [&] { return ears.connectFrom("Corvala:synth_left", "Corvala:synth_right"); }));
    ASSERT_TRUE(retunedNoteGoesThrough(peer, 2000))
        << "no retuned note: " << form->pump().Message() << " " << form->pump().Data1();
    EXPECT_LE(msSince(started), 2500);
    EXPECT_TRUE(within(2000, [&] { return !ears.onsets().empty(); }))
        << "the synthesizer is silent";
}

// After a restart the playback ports come 2.5 s after the server (a card a
// session manager finds late): the synthesizer is connected to them as they
// appear, and sounds.
TEST_F(ServerEvents, PlaybackPortsThatComeLateAfterARestartGetTheSynthesizer) {
    openWindow();
    ASSERT_TRUE(within(5000, [&] { return form->MIDIOutput1.State() >= 1; }));
    stop();
    playbackChannels_ = 0;
    ASSERT_TRUE(start());
    QTest::qWait(2500);
    Listener card(kLevel, Listener::Kind::Playback);
    ASSERT_TRUE(card.ok());
    const auto appeared = Clock::now();
    ASSERT_TRUE(within(2000, [&] { return synthOnPlayback(card); }))
        << "the synthesizer's outputs are not on the late playback ports";
    EXPECT_LE(msSince(appeared), 2000);
    Peer peer;
    ASSERT_TRUE(peer.ok());
    ASSERT_TRUE(retunedNoteGoesThrough(peer, 5000));
    EXPECT_TRUE(within(2000, [&] { return !card.onsets().empty(); }))
        << "nothing heard on the playback ports";
}

// A chosen port that goes away and comes back 0.1 s later is connected again
// within 0.5 s; while it is gone the status line says it is not available.
TEST_F(ServerEvents, AChosenPortThatBlinksIsConnectedAgainAtOnce) {
    Peer peer;
    ASSERT_TRUE(peer.ok());
    openWindow();
    auto* inputs = form->control<DropDownList>("Combo2");
    ASSERT_TRUE(within(
        5000, [&] { return inputs->findText(QString::fromStdString(peer.outName())) >= 0; }));
    inputs->setListIndex(inputs->findText(QString::fromStdString(peer.outName())));
    ASSERT_TRUE(within(5000, [&] { return peer.connected(peer.outName(), "Corvala:in"); }));

    peer.unregisterOut();
    const auto gone = Clock::now();
    const QString notAvailable = QString::fromStdString(peer.outName() + " (not available)");
    // The port stays away for 0.1 s, longer only if the line is late to say so.
    EXPECT_TRUE(within(2000, [&] { return form->statusLine().state().contains(notAvailable); }))
        << form->statusLine().state().toStdString();
    std::this_thread::sleep_for(std::chrono::milliseconds(std::max(0LL, 100 - msSince(gone))));
    peer.registerOut();
    const auto back = Clock::now();
    ASSERT_TRUE(within(2000, [&] { return peer.connected(peer.outName(), "Corvala:in"); }));
    EXPECT_LE(msSince(back), 500) << "reconnected too late";
    EXPECT_TRUE(within(2000, [&] { return !form->statusLine().state().contains(notAvailable); }));
}

} // namespace
