// The MIDI ports over a real JACK server (scripts/jack-server.sh start). A
// peer client made here with the JACK C API plays the other program.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "core/error.h"
#include "core/steady_ms.h"
#include "engine/live/jack/jack_backend.h"
#include "engine/live/jack/jack_session.h"
#include "engine/live/midi_ports.h"
#include "engine/live/synth/synth_engine.h"
#include "engine/live/virtual/virtual_port_backend.h"
#include "support/eventually.h"
#include "support/jack_peer.h"
#include "support/own_jack_server.h"

using namespace corvala::live;
using Bytes = std::vector<uint8_t>;
using corvala::testing::eventually;
using corvala::testing::OwnJackServer;
using corvala::testing::Peer;

namespace {

struct JackDevices : testing::Test {
    void SetUp() override {
        if (!jackServerAnswers()) GTEST_SKIP() << "no JACK server (scripts/jack-server.sh start)";
        ASSERT_TRUE(peer.ok());
        auto jack = std::make_shared<JackSession>();
        catalog.add(std::make_unique<JackBackend>(jack));
        catalog.add(std::make_unique<VirtualPortBackend>(jack));
    }
    static int idOf(std::vector<std::string> names, const std::string& name) {
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return static_cast<int>(i);
        return -1;
    }
    std::vector<std::string> inputNames(MidiInputPort& in) {
        std::vector<std::string> names;
        for (int id = 0, n = in.DeviceCount(); id < n; ++id) {
            in.setDeviceID(id);
            names.push_back(in.DeviceName());
        }
        return names;
    }
    // Output names from id -1 on.
    std::vector<std::string> outputNames(MidiOutputPort& out) {
        std::vector<std::string> names;
        for (int id = -1, n = out.DeviceCount(); id < n; ++id) {
            out.setDeviceID(id);
            names.push_back(out.DeviceName());
        }
        return names;
    }
    void openInput(MidiInputPort& in, const std::string& name) {
        const int id = idOf(inputNames(in), name);
        ASSERT_GE(id, 0) << name;
        in.setDeviceID(id);
        in.setAction(1);
        in.setAction(4);
    }
    void openOutput(MidiOutputPort& out, const std::string& name) {
        const int id = idOf(outputNames(out), name);
        ASSERT_GE(id, 0) << name;
        out.setDeviceID(id - 1);
        out.setAction(1);
    }
    static void sendNow(MidiOutputPort& out, int status, int data1, int data2) {
        out.setMessage(static_cast<int16_t>(status));
        out.setData1(static_cast<int16_t>(data1));
        out.setData2(static_cast<int16_t>(data2));
        out.setAction(7);
    }

    Peer peer;
    DeviceCatalog catalog;
};

} // namespace

TEST_F(JackDevices, ListsOtherClientsPortsAndVirtualPortsLastButNeverItsOwn) {
    MidiInputPort in(catalog);
    MidiOutputPort out(catalog);
    // Open the program's own ports, which JACK then lists too.
    openInput(in, VirtualPortBackend::inputName);
    openOutput(out, VirtualPortBackend::outputName);
    MidiOutputPort toPeer(catalog);
    openOutput(toPeer, peer.inName());

    const auto inputs = inputNames(in);
    const auto outputs = outputNames(out);
    EXPECT_GE(idOf(inputs, peer.outName()), 0);
    EXPECT_GE(idOf(outputs, peer.inName()), 0);
    EXPECT_EQ(inputs.back(), VirtualPortBackend::inputName);
    EXPECT_EQ(outputs.back(), VirtualPortBackend::outputName);
    for (const auto& list : {inputs, outputs})
        for (size_t i = 0; i + 1 < list.size(); ++i)
            EXPECT_FALSE(list[i].starts_with("Corvala")) << list[i];
}

TEST_F(JackDevices, MessagesFromAJackClientArriveWithTimeStamps) {
    MidiInputPort in(catalog);
    std::atomic<int> wakes{0};
    in.setWakeHandler([&] { ++wakes; });
    openInput(in, peer.outName());
    // A new connection carries messages from a later cycle on: until one
    // came through, then the one that counts.
    ASSERT_TRUE(eventually([&] {
        peer.send({0x92, 64, 90});
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return in.MessageCount() > 0;
    }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    while (in.MessageCount() > 0)
        in.dropHead();
    wakes = 0;
    const int64_t before = steadyMs();
    peer.send({0x92, 64, 90});
    ASSERT_TRUE(eventually([&] { return in.MessageCount() == 1; }));
    const int64_t after = steadyMs();
    EXPECT_EQ(in.Message(), 0x92);
    EXPECT_EQ(in.Data1(), 64);
    EXPECT_EQ(in.Data2(), 90);
    // The stamp is JACK's estimate of its frame's time (its clock filter),
    // moved onto the steady clock: under load the two clocks disagree by a
    // few milliseconds.
    constexpr int64_t kClocks = 10;
    EXPECT_GE(in.TimeStamp(), before - kClocks);
    EXPECT_LE(in.TimeStamp(), after + kClocks);
    EXPECT_EQ(wakes.load(), 1); // one wake for the burst, from JACK's process thread
}

// Timed sends (the player's) are written by the process callback at the
// frames of their instants, not at the start of a cycle (the test server's
// period is thousands of frames); stop() drops those still waiting.
TEST_F(JackDevices, TimedSendsArriveAtTheFramesOfTheirInstants) {
    MidiOutputPort out(catalog);
    openOutput(out, peer.inName());
    out.start();
    const size_t before = peer.received().size(); // the programs sent at open
    const double times[] = {300, 310.5, 400};
    for (int i = 0; i < 3; ++i)
        out.sendAt(times[i], corvala::midi::Message::noteOn(0, 60 + i, 90));
    ASSERT_TRUE(eventually([&] { return peer.received().size() >= before + 3; }));
    const auto heard = peer.receivedTimed();
    const uint32_t first = heard[before].frame;
    const uint32_t rate = 48000;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(heard[before + i].bytes, (Bytes{0x90, static_cast<uint8_t>(60 + i), 90}));
        const double expected = (times[i] - times[0]) * rate / 1000;
        EXPECT_NEAR(static_cast<double>(heard[before + i].frame - first), expected, rate / 1000)
            << "message " << i;
    }

    out.start();
    out.sendAt(500, corvala::midi::Message::noteOn(0, 70, 90));
    out.stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    EXPECT_EQ(peer.received().size(), before + 3);
}

TEST_F(JackDevices, SentMessagesReachAJackClient) {
    MidiOutputPort out(catalog);
    openOutput(out, peer.inName());
    // A new connection carries from a later cycle on (on PipeWire's JACK,
    // after a round trip to its server): a program change goes until one
    // lands, and is forgotten.
    ASSERT_TRUE(eventually([&] {
        sendNow(out, 0xC1, 0, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return !peer.received().empty();
    }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    peer.forget();
    sendNow(out, 0xC1, 25, 0);
    sendNow(out, 0x91, 132, 90); // out of range: not sent
    sendNow(out, 0x91, 62, 90);
    ASSERT_TRUE(eventually([&] { return peer.received().size() >= 2; }));
    out.setAction(2); // releases the sounding note
    ASSERT_TRUE(eventually([&] { return peer.received().size() >= 3; }));
    EXPECT_EQ(peer.received(), (std::vector<Bytes>{{0xC1, 25}, {0x91, 62, 90}, {0x81, 62, 0}}));
}

TEST_F(JackDevices, VirtualPortsAreThereForOtherClients) {
    MidiInputPort in(catalog);
    MidiOutputPort out(catalog);
    openInput(in, VirtualPortBackend::inputName);
    openOutput(out, VirtualPortBackend::outputName);
    ASSERT_GE(peer.connectAll("^Corvala[^:]*:in$", false), 1);
    ASSERT_GE(peer.connectAll("^Corvala[^:]*:out$", true), 1);
    ASSERT_TRUE(eventually([&] {
        peer.send({0x90, 60, 100});
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return in.MessageCount() > 0;
    }));
    EXPECT_EQ(in.Data1(), 60);
    const Bytes ours{0x90, 67, 80};
    EXPECT_TRUE(eventually([&] {
        sendNow(out, 0x90, 67, 80);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const auto got = peer.received();
        return std::find(got.begin(), got.end(), ours) != got.end();
    }));
}

TEST_F(JackDevices, AVanishedPortFailsToOpenAndOpensWhenBack) {
    MidiInputPort in(catalog);
    const int id = idOf(inputNames(in), peer.outName());
    ASSERT_GE(id, 0);
    in.setDeviceID(id);
    // The program's client learns of another's ports a little later than
    // that client makes them (on PipeWire's JACK, through its server): each
    // step waits until the list shows it.
    MidiInputPort lists(catalog);
    const auto listed = [&] { return idOf(inputNames(lists), peer.outName()) >= 0; };
    peer.unregisterOut();
    ASSERT_TRUE(eventually([&] { return !listed(); }));
    EXPECT_THROW(in.setAction(1), corvala::Error);
    EXPECT_EQ(in.State(), 0);
    peer.registerOut();
    ASSERT_TRUE(eventually(listed));
    in.setAction(1);
    in.setAction(4);
    // A message written in the cycle the new connection takes effect can be
    // lost by JACK; the test is about reopening, so it sends until one lands.
    EXPECT_TRUE(eventually([&] {
        if (in.MessageCount() > 0) return true;
        peer.send({0x90, 61, 1});
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return in.MessageCount() > 0;
    }));
}

TEST(JackSynth, TheBuiltInSynthesizerPlaysThroughJackAndReportsItsBuffer) {
    if (!jackServerAnswers()) GTEST_SKIP() << "no JACK server (scripts/jack-server.sh start)";
    jack_client_t* asker = jack_client_open("corvala_test_period", JackNoStartServer, nullptr);
    ASSERT_NE(asker, nullptr);
    const int period = static_cast<int>(jack_get_buffer_size(asker));
    jack_client_close(asker);
    SynthEngine engine(SynthEngine::Audio::Driver);
    ASSERT_TRUE(engine.hasAudioDriver());
    ASSERT_EQ(engine.audioDriverName(), "jack"); // no sound server or card here
    // JACK's period, once the first callback has run; JACK queues the rest.
    EXPECT_TRUE(eventually([&] { return engine.audioBuffer().periodFrames == period; }));
    const SynthEngine::AudioBuffer buffer = engine.audioBuffer();
    EXPECT_EQ(buffer.driver, "jack");
    EXPECT_EQ(buffer.periods, 1);
    EXPECT_EQ(buffer.frames(), period);
}

namespace {

// A JACK client that hears every audio output of the synthesizers' clients
// and keeps the loudest sample since it was last asked.
class AudioListener {
  public:
    AudioListener() {
        client_ = jack_client_open("corvala_test_ears", JackNoStartServer, nullptr);
        if (!client_) return;
        in_ = jack_port_register(client_, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        jack_set_process_callback(client_, &AudioListener::process, this);
        jack_activate(client_);
    }
    ~AudioListener() {
        if (client_) jack_client_close(client_);
    }
    int connectSynth() {
        int connected = 0;
        const char** names =
            jack_get_ports(client_, "^Corvala synth", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput);
        for (const char** n = names; n && *n; ++n)
            connected += jack_connect(client_, *n, jack_port_name(in_)) == 0;
        jack_free(names);
        return connected;
    }
    float takePeak() { return peak_.exchange(0); }

  private:
    static int process(jack_nframes_t frames, void* self) {
        auto& l = *static_cast<AudioListener*>(self);
        const auto* in = static_cast<const float*>(jack_port_get_buffer(l.in_, frames));
        float peak = l.peak_.load();
        for (jack_nframes_t i = 0; i < frames; ++i)
            peak = std::max(peak, std::abs(in[i]));
        l.peak_.store(peak);
        return 0;
    }
    jack_client_t* client_ = nullptr;
    jack_port_t* in_ = nullptr;
    std::atomic<float> peak_{0};
};

} // namespace

// The synthesizer renders only while one of its outputs is open: a note sent
// with none open stays silent.
TEST(JackSynth, RendersOnlyWhileAnOutputIsOpen) {
    if (!jackServerAnswers()) GTEST_SKIP() << "no JACK server (scripts/jack-server.sh start)";
    SynthEngine engine(SynthEngine::Audio::Driver);
    ASSERT_EQ(engine.audioDriverName(), "jack");
    AudioListener ears;
    ASSERT_GE(ears.connectSynth(), 1);
    const uint8_t note[] = {0x90, 60, 120};
    engine.send(note, 3);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(ears.takePeak(), 0.0f);
    engine.outputOpened();
    engine.send(note, 3);
    EXPECT_TRUE(eventually([&] { return ears.takePeak() > 0.001f; }));
    engine.outputClosed();
}

namespace {

// Counts the clients of the program ("Corvala…") that register with the
// server while it watches.
class ClientWatch {
  public:
    ClientWatch() {
        client_ = jack_client_open("corvala_test_watch", JackNoStartServer, nullptr);
        if (!client_) return;
        jack_set_client_registration_callback(client_, &ClientWatch::registered, this);
        jack_activate(client_);
    }
    ~ClientWatch() {
        if (client_) jack_client_close(client_);
    }
    bool ok() const { return client_ != nullptr; }
    int ownRegistered() const { return ownRegistered_.load(); }

  private:
    static void registered(const char* name, int registering, void* self) {
        if (registering && std::string(name).starts_with("Corvala"))
            ++static_cast<ClientWatch*>(self)->ownRegistered_;
    }
    jack_client_t* client_ = nullptr;
    std::atomic<int> ownRegistered_{0};
};

} // namespace

TEST_F(OwnJackServer, ListingAndServerChecksOfACatalogueShareOneKeptClient) {
    ClientWatch watch;
    ASSERT_TRUE(watch.ok());
    Peer peer;
    ASSERT_TRUE(peer.ok());
    auto jack = std::make_shared<JackSession>();
    JackBackend midi(jack);
    VirtualPortBackend virtualPorts(jack);
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(names(midi.inputs()), std::vector<std::string>{peer.outName()});
        EXPECT_EQ(names(midi.outputs()), std::vector<std::string>{peer.inName()});
        EXPECT_EQ(virtualPorts.inputs().size(), 1u);
        EXPECT_EQ(virtualPorts.outputs().size(), 1u);
    }
    ASSERT_TRUE(eventually([&] { return watch.ownRegistered() >= 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // late notifications
    EXPECT_EQ(watch.ownRegistered(), 1);
}

TEST_F(OwnJackServer, ASessionSeesTheServerGoAndComeBack) {
    JackSession session;
    EXPECT_TRUE(session.serverAnswers());
    stop();
    EXPECT_TRUE(eventually([&] { return !session.serverAnswers(); }));
    EXPECT_TRUE(session.midiPorts(true).empty());
    JackBackend midi;
    EXPECT_THROW(
        midi.openInput("corvala_test_peer:out", [](const uint8_t*, size_t, const Arrival&) {}),
        corvala::Error);

    ASSERT_TRUE(start());
    Peer peer;
    ASSERT_TRUE(peer.ok());
    EXPECT_TRUE(session.serverAnswers());
    EXPECT_EQ(names(session.midiPorts(true)), std::vector<std::string>{peer.outName()});
    EXPECT_EQ(names(session.midiPorts(false)), std::vector<std::string>{peer.inName()});
}

// The server goes away under an open input and output: sending returns at
// once, and once it is back the same ports open again and play. (The other
// client is made only after the restart: JACK's library does not take two
// of a process's clients through a restart.)
TEST_F(OwnJackServer, PortsOpenAgainWhenTheServerIsBack) {
    DeviceCatalog catalog;
    auto jack = std::make_shared<JackSession>();
    catalog.add(std::make_unique<VirtualPortBackend>(jack));
    MidiInputPort in(catalog);
    MidiOutputPort out(catalog);
    const auto openBoth = [&] {
        ASSERT_EQ(in.DeviceCount(), 1);
        ASSERT_EQ(out.DeviceCount(), 0);
        in.setDeviceID(0);
        in.open();
        in.start();
        out.setDeviceID(-1);
        out.open();
    };
    openBoth();

    stop();
    for (int i = 0; i < 10000; ++i) // nothing waits for the server
        out.sendNow(corvala::midi::Message::noteOn(0, 61, 1));
    in.close();
    out.close();
    ASSERT_TRUE(start());
    openBoth();
    Peer peer;
    ASSERT_TRUE(peer.ok());
    ASSERT_EQ(peer.connectAll("^Corvala[^:]*:in$", false), 1);
    ASSERT_EQ(peer.connectAll("^Corvala[^:]*:out$", true), 1);
    // A new connection carries from a later cycle on (on PipeWire's JACK,
    // after a round trip to its server): each side sends until one lands.
    ASSERT_TRUE(eventually([&] {
        if (in.MessageCount() > 0) return true;
        peer.send({0x90, 60, 100});
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return in.MessageCount() > 0;
    }));
    EXPECT_EQ(in.Data1(), 60);
    const Bytes ours{0x90, 67, 80};
    EXPECT_TRUE(eventually([&] {
        out.sendNow(corvala::midi::Message::noteOn(0, 67, 80));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const auto got = peer.received();
        return std::find(got.begin(), got.end(), ours) != got.end();
    }));
}
