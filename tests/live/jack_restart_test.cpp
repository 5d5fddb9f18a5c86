// The JACK server stops and starts again under a window playing through it:
// the program's client, its ports, the chosen connections and the built-in
// synthesizer come back by themselves, without touching the window.
#include "support/form_fixture.h"

#include "engine/live/jack/jack_session.h"
#include "engine/live/synth/synth_backend.h"
#include "support/device_choice.h"
#include "support/jack_listener.h"
#include "support/jack_peer.h"
#include "support/own_jack_server.h"

using corvala::live::DeviceCatalog;
using corvala::live::JackBackend;
using corvala::live::JackSession;
using corvala::live::SynthBackend;
using corvala::live::SynthEngine;
using corvala::shell::DropDownList;
using corvala::testing::eventually;
using corvala::testing::Listener;
using corvala::testing::OwnJackServer;
using corvala::testing::Peer;

namespace {

class JackRestart : public OwnJackServer {
  protected:
    void SetUp() override {
        OwnJackServer::SetUp();
        if (IsSkipped()) return;
        corvala::testing::app();
        auto jack = std::make_shared<JackSession>();
        catalog = std::make_unique<DeviceCatalog>();
        catalog->add(std::make_unique<SynthBackend>(SynthEngine::Audio::Driver, jack));
        catalog->add(std::make_unique<JackBackend>(jack));
    }
    // The window lists the devices there as it starts.
    void openWindow() {
        form = std::make_unique<corvala::shell::Form1>(
            *catalog, corvala::shell::TipPlaces{folder.path(), folder.filePath("t.ini")});
        form->startUp();
    }
    void TearDown() override {
        // The client goes before its server: a client the JACK library opens
        // while the server shuts down can wait inside the library for good.
        form.reset();
        catalog.reset();
        OwnJackServer::TearDown();
    }
    void choose(const char* list, const std::string& device) {
        corvala::testing::chooseDevice(form->control<DropDownList>(list), device);
    }
    // The server stops and starts again; the peer chosen before is gone.
    void restart() {
        stop();
        ASSERT_TRUE(start());
    }

    std::unique_ptr<DeviceCatalog> catalog;
    QTemporaryDir folder;
    std::unique_ptr<corvala::shell::Form1> form;
};

bool has(const std::vector<Peer::Bytes>& heard, const Peer::Bytes& m) {
    return std::find(heard.begin(), heard.end(), m) != heard.end();
}

} // namespace

// The peer is made anew after the restart under the same name: the window's
// connections to it come back as soon as its ports are there.
TEST_F(JackRestart, ANoteIntoTheProgramComesOutRetunedAfterARestart) {
    {
        Peer before;
        ASSERT_TRUE(before.ok());
        openWindow();
        choose("Combo2", before.outName());
        choose("Combo1", before.inName());
        form->control<DropDownList>("Combo3")->setListIndex(3); // Open G: -2 0 0 0 -2 -2
        // New connections take effect from a later cycle: send until one is heard.
        ASSERT_TRUE(eventually([&] {
            before.send({0x90, 64, 100});
            QCoreApplication::processEvents();
            return has(before.received(), {0x90, 62, 100});
        }));
    }
    restart();
    Peer after;
    ASSERT_TRUE(after.ok());
    // The watcher retries once a second: the note goes in once the ports are
    // connected again.
    ASSERT_TRUE(eventually([&] {
        after.send({0x91, 59, 90});
        QCoreApplication::processEvents();
        return has(after.received(), {0x91, 59, 90});
    }));
    after.send({0x90, 64, 100});
    EXPECT_TRUE(eventually([&] { return has(after.received(), {0x90, 62, 100}); }));
}

TEST_F(JackRestart, TheSynthesizerSoundsAgainAfterARestart) {
    {
        Peer before;
        ASSERT_TRUE(before.ok());
        openWindow();
        choose("Combo2", before.outName());
        choose("Combo1", SynthBackend::synthesizerName);
    }
    restart();
    Peer after;
    Listener ears(1e-3f);
    ASSERT_TRUE(after.ok() && ears.ok());
    ASSERT_TRUE(
        eventually([&] { return ears.connectFrom("Corvala:synth_left", "Corvala:synth_right"); }));
    EXPECT_TRUE(eventually([&] {
        after.send({0x90, 64, 100});
        return !ears.onsets().empty();
    }));
}
