// The MIDI ports over in-memory devices: device lists, opening by name, the
// input queue and its filter, and what the output puts on the wire.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <unistd.h>

#include "core/error.h"
#include "core/steady_ms.h"
#include "engine/live/eventfd_wakeup.h"
#include "engine/live/midi_ports.h"
#include "engine/live/rtmidi/rtmidi_connection.h"
#include "engine/live/synth/synth_backend.h"
#include "support/memory_backend.h"

using namespace corvala::live;
using Bytes = std::vector<uint8_t>;

namespace {

// One memory backend with the input "Guitar" and the output "Synth box"; the ports list devices
// through the catalog.
struct MemoryPorts : testing::Test {
    MemoryPorts() {
        memory.addInput("Guitar");
        memory.addOutput("Synth box");
    }
    // Keeps the bytes of each message sent to the output, without their times.
    std::vector<Bytes> sentTo(const std::string& output) const {
        std::vector<Bytes> bytes;
        for (const auto& s : memory.sent(output))
            bytes.push_back(s.bytes);
        return bytes;
    }
    // Input ids start at 0; setDeviceID picks the id, DeviceName reads its name, and action 1
    // opens it.
    void openInput(MidiInputPort& in, const std::string& name) {
        const int n = in.DeviceCount();
        for (int id = 0; id < n; ++id) {
            in.setDeviceID(id);
            if (in.DeviceName() == name) {
                in.setAction(1);
                return;
            }
        }
        // FAIL leaves only this helper, so the calling test goes on with a closed port and fails
        // on its own checks.
        FAIL() << name << " is not listed";
    }
    void openOutput(MidiOutputPort& out, const std::string& name) {
        const int n = out.DeviceCount();
        // Output ids start at -1, which DeviceCount does not count, so the scan covers n + 1 ids.
        for (int id = -1; id < n; ++id) {
            out.setDeviceID(id);
            if (out.DeviceName() == name) {
                out.setAction(1);
                return;
            }
        }
        FAIL() << name << " is not listed";
    }
    // The fields are set first because setting the action is what acts on them; action 7 sends at
    // once, and action 6 sends at `time`.
    static void send(MidiOutputPort& out, int status, int data1, int data2, int action = 7,
                     double time = 0) {
        out.setMessage(static_cast<int16_t>(status));
        out.setData1(static_cast<int16_t>(data1));
        out.setData2(static_cast<int16_t>(data2));
        out.setTime(time);
        out.setAction(action);
    }

    DeviceCatalog catalog;
    // Declared after `catalog` on purpose: its initializer calls catalog.add, so reordering the
    // two members would use the catalog before it is built.
    MemoryBackend& memory = catalog.add(std::make_unique<MemoryBackend>());
};

// Waits (bounded) until cond holds; the waits here are for other threads.
template <class Cond>
bool eventually(Cond cond, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    // Polls every millisecond and gives up once the limit has passed.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace

// Two backends and the synthesizer: the synthesizer's two entries come first, then hardware,
// software and virtual devices, whichever backend holds them.
TEST_F(MemoryPorts, ListsBuiltinThenHardwareThenSoftwareThenVirtualAcrossBackends) {
    auto& other = catalog.add(std::make_unique<MemoryBackend>());
    catalog.add(std::make_unique<SynthBackend>(SynthEngine::Audio::Offline));
    memory.addOutput("Loop", DeviceKind::Virtual);
    memory.addInput("Soft in", DeviceKind::Software);
    other.addOutput("Soft out", DeviceKind::Software);
    other.addOutput("Hard out", DeviceKind::Hardware);
    other.addInput("Hard in", DeviceKind::Hardware);

    MidiOutputPort out(catalog);
    // Six names for a count of five: -1 is the default output, and ids 0 to 4 are the ones
    // counted.
    ASSERT_EQ(out.DeviceCount(), 5);
    std::vector<std::string> outputs;
    for (int id = -1; id < 5; ++id) {
        out.setDeviceID(id);
        outputs.push_back(out.DeviceName());
    }
    EXPECT_EQ(outputs, (std::vector<std::string>{SynthBackend::defaultOutputName,
                                                 SynthBackend::synthesizerName, "Synth box",
                                                 "Hard out", "Soft out", "Loop"}));
    MidiInputPort in(catalog);
    ASSERT_EQ(in.DeviceCount(), 3);
    std::vector<std::string> inputs;
    for (int id = 0; id < 3; ++id) {
        in.setDeviceID(id);
        inputs.push_back(in.DeviceName());
    }
    EXPECT_EQ(inputs, (std::vector<std::string>{"Guitar", "Hard in", "Soft in"}));
    EXPECT_EQ(in.State(), 0); // names came from a closed port
    in.setDeviceID(3);
    // Id 3 lies past the three inputs listed.
    EXPECT_THROW(in.DeviceName(), corvala::Error);
}

TEST_F(MemoryPorts, VanishedDeviceFailsToOpenWithItsNameAndOpensWhenBack) {
    MidiInputPort in(catalog);
    MidiOutputPort out(catalog);
    // The lists are taken here, before the removals; the lone output sits at id -1, so the count
    // is 0.
    ASSERT_EQ(in.DeviceCount(), 1);
    ASSERT_EQ(out.DeviceCount(), 0);
    memory.removeInput("Guitar");
    memory.removeOutput("Synth box");
    // The ids still point at the names taken before the removals.
    in.setDeviceID(0);
    out.setDeviceID(-1);
    try {
        in.setAction(1);
        FAIL() << "opened a device that is gone";
    } catch (const corvala::Error& e) {
        // The error names the missing device in quotes.
        EXPECT_NE(std::string(e.what()).find("\"Guitar\" is not available"), std::string::npos)
            << e.what();
    }
    EXPECT_THROW(out.setAction(1), corvala::Error);
    EXPECT_EQ(in.State(), 0);
    EXPECT_EQ(out.State(), 0);

    memory.addInput("Guitar");
    memory.addOutput("Synth box");
    in.setAction(1); // still bound by name through the list last taken
    out.setAction(1);
    EXPECT_EQ(in.State(), 1);
    EXPECT_EQ(out.State(), 1);
    EXPECT_TRUE(memory.inputOpen("Guitar"));
}

// States: 0 closed, 1 open, 2 started; actions: 1 open, 2 close, 4 start, 5 stop, 6 drop the front
// message.
TEST_F(MemoryPorts, InputStatesAndHarmlessCommands) {
    MidiInputPort in(catalog);
    in.setAction(5); // stop and close on a closed port do nothing
    in.setAction(2);
    // Starting a closed port is an error, as is an unknown action such as 9.
    EXPECT_THROW(in.setAction(4), corvala::Error);
    EXPECT_THROW(in.setAction(9), corvala::Error);
    openInput(in, "Guitar");
    EXPECT_EQ(in.State(), 1);
    in.setAction(4);
    EXPECT_EQ(in.State(), 2);
    in.setAction(1); // open again: stays open and started, still receiving
    EXPECT_EQ(in.State(), 2);
    ASSERT_TRUE(memory.inject("Guitar", {0x90, 60, 100}));
    // The message is queued at once because the port is started.
    EXPECT_EQ(in.MessageCount(), 1);
    in.setAction(5);
    EXPECT_EQ(in.State(), 1);
    in.setAction(2);
    // Closing twice does nothing more.
    in.setAction(2);
    EXPECT_EQ(in.State(), 0);
    EXPECT_FALSE(memory.inputOpen("Guitar"));
}

// Of the four messages, only the two sent while started are queued, stamped with the steady clock
// between `before` and `after`.
TEST_F(MemoryPorts, QueuesOnlyWhileOpenAndStartedWithArrivalTimes) {
    MidiInputPort in(catalog);
    openInput(in, "Guitar");
    memory.inject("Guitar", {0x90, 1, 1}); // open, not started
    EXPECT_EQ(in.MessageCount(), 0);
    in.setAction(4);
    const int64_t before = steadyMs();
    memory.inject("Guitar", {0x92, 64, 90});
    memory.inject("Guitar", {0xC3, 25});
    const int64_t after = steadyMs();
    in.setAction(5);
    memory.inject("Guitar", {0x90, 2, 2}); // stopped
    ASSERT_EQ(in.MessageCount(), 2);
    // Message, Data1 and Data2 read the oldest message still queued.
    EXPECT_EQ(in.Message(), 0x92);
    EXPECT_EQ(in.Data1(), 64);
    EXPECT_EQ(in.Data2(), 90);
    EXPECT_GE(in.TimeStamp(), before);
    EXPECT_LE(in.TimeStamp(), after);
    // Action 6 drops it, bringing the next one to the front.
    in.setAction(6);
    EXPECT_EQ(in.Message(), 0xC3);
    EXPECT_EQ(in.Data1(), 25);
    EXPECT_EQ(in.Data2(), 0); // a two-byte message has no second data value
    in.setAction(6);
    EXPECT_EQ(in.MessageCount(), 0);
    in.setAction(6); // dropping from an empty queue is harmless
    EXPECT_EQ(in.Message(), 0);
    EXPECT_NEAR(in.TimeStamp(), steadyMs(), 1000); // empty: the clock's reading now
}

// Of the eleven messages, the pitch bends, 0xF8, 0xFE and 0xF9 are refused by the filter, the
// SysEx and the lone 0xF7 are never queued, and 0x40 is a data byte with no status, leaving 0x91,
// 0xFA and 0xB4.
TEST_F(MemoryPorts, AcceptFilterAndSysexAreNotQueued) {
    MidiInputPort in(catalog);
    for (int status : {249, 254, 248, 224}) // as the program sets it up
        in.setAccept(status, false);
    EXPECT_FALSE(in.Accept(224));
    EXPECT_FALSE(in.Accept(229)); // 224 names pitch bend on every channel
    EXPECT_TRUE(in.Accept(144));
    EXPECT_TRUE(in.Accept(250));
    openInput(in, "Guitar");
    in.setAction(4);
    const std::vector<Bytes> arriving = {{0xE0, 0, 64}, {0xE5, 0, 64}, {0xF8},
                                         {0xFE},        {0xF9},        {0xF0, 0x7E, 0x7F, 0xF7},
                                         {0xF7},        {0x40, 0x40},  {0x91, 62, 80},
                                         {0xFA},        {0xB4, 7, 64}};
    for (const auto& bytes : arriving)
        memory.inject("Guitar", bytes);
    std::vector<int> queued;
    while (in.MessageCount() > 0) {
        queued.push_back(in.Message());
        in.setAction(6);
    }
    EXPECT_EQ(queued, (std::vector<int>{0x91, 0xFA, 0xB4}));

    in.setAccept(226, true); // a single channel's status changes only itself
    EXPECT_TRUE(in.Accept(226));
    EXPECT_FALSE(in.Accept(227));
    // Statuses go up to 255 only.
    EXPECT_THROW(in.setAccept(256, false), corvala::Error);
}

// The queue holds 65536 messages; the seven past that are dropped and counted, and the ones kept
// stay in arrival order.
TEST_F(MemoryPorts, FullQueueDropsAndCountsNewMessagesAndKeepsOrder) {
    MidiInputPort in(catalog);
    openInput(in, "Guitar");
    in.setAction(4);
    const int total = 65536 + 7;
    // Fed from another thread, as a device thread does.
    std::thread device([&] {
        for (int i = 0; i < total; ++i)
            memory.inject("Guitar", {0x90, static_cast<uint8_t>(i & 127),
                                     static_cast<uint8_t>((i >> 7) & 127)});
    });
    // Joining first means every injection is done before the queue is read.
    device.join();
    ASSERT_EQ(in.MessageCount(), 65536);
    EXPECT_EQ(in.DroppedCount(), 7u);
    for (int i = 0; i < 65536; ++i) {
        // The two data bytes carry 14 bits of i, so message 16384 reads back as 0 and message
        // 16385 as 1.
        ASSERT_EQ(in.Data1() | (in.Data2() << 7), i & 16383) << "at " << i;
        in.setAction(6);
    }
    EXPECT_EQ(in.MessageCount(), 0);
}

// Fifty messages in a burst make one wake, and the eventfd counter reads 1.
TEST_F(MemoryPorts, WakesOncePerBurstUntilTheConsumerDrains) {
    MidiInputPort in(catalog);
    EventFdWakeup wakeup;
    std::atomic<int> wakes{0};
    in.setWakeHandler([&] {
        ++wakes;
        wakeup.notify();
    });
    openInput(in, "Guitar");
    // The handler can be set only while the port is closed.
    EXPECT_THROW(in.setWakeHandler({}), corvala::Error);
    in.setAction(4);
    std::thread device([&] {
        for (int i = 0; i < 50; ++i)
            memory.inject("Guitar", {0x90, 60, 100});
    });
    device.join();
    EXPECT_EQ(wakes.load(), 1);
    uint64_t count = 0;
    ASSERT_EQ(read(wakeup.fd(), &count, sizeof count), static_cast<ssize_t>(sizeof count));
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(read(wakeup.fd(), &count, sizeof count), -1); // cleared by the read: not readable

    EXPECT_EQ(in.MessageCount(), 50); // the consumer starts draining
    memory.inject("Guitar", {0x80, 60, 0});
    memory.inject("Guitar", {0x80, 61, 0});
    // The two messages after draining began make one wake, not two.
    EXPECT_EQ(wakes.load(), 2);
    // The eventfd is emptied so the wake after reopening starts from zero.
    wakeup.clear();

    // A wake that was never handled does not outlive a close.
    in.setAction(2);
    // The wake left pending by the two unread messages is gone after the close, so the first
    // message into the new queue wakes again.
    openInput(in, "Guitar");
    in.setAction(4);
    EXPECT_EQ(in.MessageCount(), 0); // the old queue went with the close
    memory.inject("Guitar", {0x90, 60, 1});
    EXPECT_EQ(wakes.load(), 3);
}

// A closed output ignores sends, stop, hand-over and close, but starting it is an error.
TEST_F(MemoryPorts, OutputStatesAndSendNowOnAClosedPort) {
    MidiOutputPort out(catalog);
    EXPECT_NO_THROW(send(out, 0xC0, 25, 0)); // not open: nothing, no failure
    EXPECT_NO_THROW(send(out, 0x90, 60, 100, 6));
    out.setAction(5);
    out.setAction(3);
    out.setAction(2);
    EXPECT_THROW(out.setAction(4), corvala::Error);
    openOutput(out, "Synth box");
    EXPECT_EQ(out.State(), 1);
    send(out, 0xC0, 25, 0); // works on an output never started
    out.setAction(4);
    EXPECT_EQ(out.State(), 2);
    out.setAction(1);
    EXPECT_EQ(out.State(), 2);
    out.setAction(5);
    EXPECT_EQ(out.State(), 1);
    out.setAction(2);
    EXPECT_EQ(out.State(), 0);
    // Only the program change sent while open reached the device; the two sends before opening
    // left nothing.
    EXPECT_EQ(sentTo("Synth box"), (std::vector<Bytes>{{0xC0, 25}}));
    // The memory device has no volume control.
    EXPECT_EQ(out.VolumeSupport(), 0);
    EXPECT_FALSE(out.VolumeAvailable());
}

// A message goes out only when its status is a valid short-message status and each data value it
// uses is 0 to 127; a data value the status does not use is left off, whatever its value.
TEST_F(MemoryPorts, OnlyWhatFitsTheWireIsSent) {
    MidiOutputPort out(catalog);
    openOutput(out, "Synth box");
    struct Case {
        int status, data1, data2;
        Bytes wire; // empty: nothing is sent
    };
    const Case cases[] = {
        {0x90, 60, 100, {0x90, 60, 100}},
        {0x90, 132, 100, {}}, // retuned past the note range
        {0x90, -1, 100, {}},
        {0x90, 60, 128, {}},
        {0xC5, 25, 300, {0xC5, 25}}, // the unused data value is not on the wire
        {0xD1, 200, 0, {}},
        {0xE0, 0, 64, {0xE0, 0, 64}},
        {0x7F, 60, 100, {}}, // a data byte is no status
        {256, 60, 100, {}},
        {-112, 60, 100, {}},
        {0xF0, 1, 2, {}}, // sysex is not a short message
        {0xF8, 500, 500, {0xF8}},
        {0xF2, 1, 2, {0xF2, 1, 2}},
        {0xFF, 0, 0, {}}, // a MIDI file's meta event marker, never a reset
    };
    for (const Case& c : cases) {
        // When nothing should be sent, the count must stay as it was before the send.
        const size_t before = memory.sent("Synth box").size();
        send(out, c.status, c.data1, c.data2);
        const auto sent = memory.sent("Synth box");
        if (c.wire.empty())
            EXPECT_EQ(sent.size(), before) << c.status << " " << c.data1 << " " << c.data2;
        else
            EXPECT_EQ(sent.back().bytes, c.wire) << c.status << " " << c.data1 << " " << c.data2;
    }
}

// Each way of leaving sends a note-off for every note still sounding: 60 on channel 0 ends by
// velocity 0, 64 on channel 2 by a note-off of any velocity, and 67 on channel 3 sounds again, so
// 62 on channel 1 and 67 on channel 3 remain.
TEST_F(MemoryPorts, SoundingNotesAreReleasedBeforeTheDeviceIsLeft) {
    struct Way {
        const char* name;
        std::function<void(std::unique_ptr<MidiOutputPort>&)> leave;
    };
    const Way ways[] = {
        {"close", [](auto& out) { out->setAction(2); }},
        {"hand-over", [](auto& out) { out->setAction(3); }},
        {"destruction", [](auto& out) { out.reset(); }},
    };
    for (const Way& way : ways) {
        DeviceCatalog cat;
        auto& mem = cat.add(std::make_unique<MemoryBackend>());
        mem.addOutput("Box");
        auto out = std::make_unique<MidiOutputPort>(cat);
        // The list is taken before the id is chosen, since ids index the list last taken.
        out->DeviceCount();
        out->setDeviceID(-1);
        out->setAction(1);
        send(*out, 0x90, 60, 100);
        send(*out, 0x91, 62, 90);
        send(*out, 0x92, 64, 80);
        send(*out, 0x93, 67, 70);
        send(*out, 0x90, 60, 0);  // released by a velocity-0 note-on
        send(*out, 0x82, 64, 10); // and by a note-off
        send(*out, 0x93, 67, 0);
        send(*out, 0x93, 67, 50); // sounding again
        const size_t before = mem.sent("Box").size();
        way.leave(out);
        std::vector<Bytes> after;
        for (const auto& s : mem.sent("Box"))
            after.push_back(s.bytes);
        // Keeps only what leaving added.
        after.erase(after.begin(), after.begin() + static_cast<long>(before));
        EXPECT_EQ(after, (std::vector<Bytes>{{0x81, 62, 0}, {0x83, 67, 0}})) << way.name;
        // After a close or a hand-over the port is still there; closing it then sends nothing
        // more, because no note is left sounding.
        if (out) { // after a hand-over nothing is left to release at close
            out->setAction(2);
            EXPECT_EQ(mem.sent("Box").size(), before + 2) << way.name;
        }
    }
}

// Timed sends go out in order of their Time in milliseconds from the start, keeping sending order
// for equal times; the program change with Time 0, sent before the start, goes out first.
TEST_F(MemoryPorts, TimedSendsGoOutInOrderAtTheirTimes) {
    MidiOutputPort out(catalog);
    openOutput(out, "Synth box");
    send(out, 0xC0, 1, 0, 6, 0); // Time 0 before the start: counted from the open
    const int64_t startedBefore = steadyMs();
    out.setAction(4);
    const int64_t startedAfter = steadyMs();
    send(out, 0x90, 64, 3, 6, 60);
    send(out, 0x90, 60, 1, 6, 20);
    send(out, 0x90, 62, 2, 6, 20.5);
    send(out, 0x90, 61, 1, 6, 20); // same time: after the earlier one
    ASSERT_TRUE(eventually([&] { return memory.sent("Synth box").size() == 5; }));
    const auto sent = memory.sent("Synth box");
    std::vector<Bytes> order;
    for (const auto& s : sent)
        order.push_back(s.bytes);
    EXPECT_EQ(order, (std::vector<Bytes>{
                         {0xC0, 1}, {0x90, 60, 1}, {0x90, 61, 1}, {0x90, 62, 2}, {0x90, 64, 3}}));
    // Never early; late only by scheduling (bound generous for loaded machines).
    const int64_t due[] = {20, 20, 20, 60};
    for (int i = 0; i < 4; ++i) {
        // sent[0] is the program change, so the notes start at 1.
        EXPECT_GE(sent[1 + i].ms, startedBefore + due[i]) << i;
        EXPECT_LE(sent[1 + i].ms, startedAfter + due[i] + 2000) << i;
    }
}

// The message queued before the stop and the one sent after it are both dropped; 120 ms is well
// past their 40 ms, so a survivor would already have been sent.
TEST_F(MemoryPorts, StopAndCloseDropQueuedMessages) {
    MidiOutputPort out(catalog);
    openOutput(out, "Synth box");
    out.setAction(4);
    send(out, 0x90, 60, 100, 6, 40);
    out.setAction(5);
    send(out, 0x90, 61, 100, 6, 40);
    out.setAction(2);
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    EXPECT_TRUE(memory.sent("Synth box").empty());
}

// The synthesizer appears at ids -1 and 0; volumes range from 0 to 65535, with 70000 kept at
// 65535, and a volume set while closed is ignored.
TEST_F(MemoryPorts, OnlyTheSynthesizerHasVolumeAndBothIdsShareOneEngine) {
    auto& synth = catalog.add(std::make_unique<SynthBackend>(SynthEngine::Audio::Offline));
    MidiOutputPort out(catalog);
    ASSERT_EQ(out.DeviceCount(), 2);
    out.setVolumeLeft(100); // closed: ignored
    EXPECT_EQ(out.VolumeSupport(), 0);
    out.setDeviceID(0);
    out.setAction(1);
    EXPECT_NE(out.VolumeSupport(), 0);
    EXPECT_TRUE(out.VolumeAvailable());
    EXPECT_EQ(out.VolumeLeft(), 65535);
    EXPECT_EQ(out.VolumeRight(), 65535);
    out.setVolumeLeft(200);
    out.setVolumeRight(70000);
    EXPECT_EQ(out.VolumeLeft(), 200);
    EXPECT_EQ(out.VolumeRight(), 65535);
    SynthEngine* engine = &synth.engine();
    out.setAction(2);
    out.setDeviceID(-1);
    out.setAction(1);
    // Both ids open the same engine, so the left volume set through id 0 is still 200 through id
    // -1.
    EXPECT_EQ(&synth.engine(), engine);
    EXPECT_EQ(out.VolumeLeft(), 200);
    out.setAction(2);
    out.setDeviceID(1);
    out.setAction(1);
    EXPECT_EQ(out.DeviceName(), "Synth box");
    EXPECT_EQ(out.VolumeSupport(), 0);
    // The memory device reports neither volume support nor a volume.
    EXPECT_EQ(out.VolumeLeft(), 0);
}

// ALSA names lose a trailing client:port number such as " 14:0", while "Odd:Port 2" has none to
// lose; JACK names stay whole even with the same-looking suffix.
TEST(DeviceNames, AlsaNamesLoseTheirChangingNumbersJackNamesStay) {
    struct Case {
        MidiApi api;
        const char* rtMidi;
        const char* shown;
    };
    const Case cases[] = {
        {MidiApi::AlsaSequencer, "Midi Through:Midi Through Port-0 14:0",
         "Midi Through:Midi Through Port-0"},
        {MidiApi::AlsaSequencer, "USB Guitar:USB Guitar MIDI 1 24:0",
         "USB Guitar:USB Guitar MIDI 1"},
        {MidiApi::AlsaSequencer, "Odd:Port 2", "Odd:Port 2"},
        {MidiApi::Jack, "system:midi_capture_1 1:0", "system:midi_capture_1 1:0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(displayPortName(c.api, c.rtMidi), c.shown) << c.rtMidi;
}
