// The whole live path over a real JACK server: another JACK program plays a
// guitar into the window's input and listens on the output the window chose.
#include "support/form_fixture.h"

#include "engine/live/jack/jack_backend.h"
#include "support/device_choice.h"
#include "support/jack_peer.h"
#include "support/jack_route.h"
#include "support/menu.h"
#include "support/midi_bytes.h"
#include "support/mouse.h"

using corvala::live::JackBackend;
using corvala::shell::CheckBox;
using corvala::shell::DropDownList;
using corvala::testing::Peer;
using namespace corvala::testing;

namespace {

// A release as the program sends it (a note-on of velocity 0): PipeWire's
// JACK delivers that as a note-off of velocity 64, jackd as it is.
Bytes asSent(Bytes m) {
    if (m.size() == 3 && (m[0] & 0xF0) == 0x80) return {static_cast<uint8_t>(m[0] | 0x10), m[1], 0};
    return m;
}

class JackLivePath : public FormFixture {
  protected:
    void SetUp() override {
        if (!corvala::live::jackServerAnswers())
            GTEST_SKIP() << "no JACK server (scripts/jack-server.sh start)";
        app();
        peer = std::make_unique<Peer>();
        ASSERT_TRUE(peer->ok());
        listener = std::make_unique<Peer>("corvala_test_midi_listener");
        ASSERT_TRUE(listener->ok());
        catalog = std::make_unique<corvala::live::DeviceCatalog>();
        catalog->add(std::make_unique<JackBackend>());
        programFolder = std::make_unique<QTemporaryDir>();
        form = std::make_unique<corvala::shell::Form1>(
            *catalog,
            corvala::shell::TipPlaces{programFolder->path(), programFolder->filePath("t.ini")});
        form->startUp();
        // The listener is the output before the peer is the input: a route
        // from the peer back to itself, even for a moment, is a cycle in the
        // graph, after which PipeWire's JACK carries no route through the
        // program in one cycle again (nor through a plain relay client in its
        // place). Tests that route back to the peer check no frames.
        choose("Combo1", listener->inName());
        choose("Combo2", peer->outName());
    }
    void TearDown() override {
        FormFixture::TearDown();
        peer.reset();
        listener.reset();
    }
    void choose(const char* list, const std::string& device) {
        corvala::testing::chooseDevice(control<DropDownList>(list), device);
    }
    // Notes the peer received, without the program changes an open sends.
    std::vector<Bytes> heard() const {
        std::vector<Bytes> out;
        for (auto& m : peer->received())
            if ((m[0] & 0xF0) != 0xC0) out.push_back(asSent(m));
        return out;
    }
    bool waitFor(size_t count) {
        QElapsedTimer t;
        t.start();
        while (heard().size() < count && t.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // A little longer, to see that nothing more arrives.
        while (t.elapsed() < 300 || heard().size() < count) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (t.elapsed() > 10000) break;
        }
        return heard().size() >= count;
    }

    // What the listener heard apart from program changes, at its frames.
    std::vector<Peer::Timed> heardTimed(size_t count) const {
        QElapsedTimer t;
        t.start();
        std::vector<Peer::Timed> out;
        while (t.elapsed() < 10000 && (out.size() < count || t.elapsed() < 300)) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            out.clear();
            for (const auto& m : listener->receivedTimed())
                if ((m.bytes[0] & 0xF0) != 0xC0) out.push_back({asSent(m.bytes), m.frame});
        }
        return out;
    }

    std::unique_ptr<Peer> peer, listener;
};

} // namespace

// A sender and a listener of their own: the graph runs sender, Corvala,
// listener in one cycle, so each retuned note arrives in the cycle and at the
// frame it was played.
TEST_F(JackLivePath, EachNoteLeavesInItsCycleAtItsFrame) {
    choose("Combo1", listener->inName());
    ASSERT_TRUE(routeCarries(*peer, *listener, true));
    control<DropDownList>("Combo3")->setListIndex(3); // Open G: -2 0 0 0 -2 -2

    const uint32_t last = peer->period() - 1;
    const std::vector<std::pair<Bytes, uint32_t>> played = {
        {{144, 64, 100}, 0}, {{145, 59, 90}, 1}, {{149, 40, 80}, last / 2}, {{144, 64, 0}, last}};
    for (const auto& [bytes, offset] : played)
        peer->sendAt(bytes, offset);
    QElapsedTimer t;
    t.start();
    std::vector<Peer::Timed> heardNotes;
    while (heardNotes.size() < played.size() && t.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        heardNotes.clear();
        for (const auto& m : listener->receivedTimed())
            if ((m.bytes[0] & 0xF0) != 0xC0) heardNotes.push_back({asSent(m.bytes), m.frame});
    }
    const auto sent = peer->sentTimed();
    ASSERT_EQ(sent.size(), played.size());
    const std::vector<Peer::Timed> expected = {{{144, 62, 100}, sent[0].frame},
                                               {{145, 59, 90}, sent[1].frame},
                                               {{149, 38, 80}, sent[2].frame},
                                               {{144, 62, 0}, sent[3].frame}};
    EXPECT_EQ(heardNotes, expected);
}

TEST_F(JackLivePath, ForwardsRetunedNoteOnsOfActiveStringsAndTheirReleases) {
    choose("Combo1", peer->inName());
    ASSERT_TRUE(routeCarries(*peer, *peer));
    control<DropDownList>("Combo3")->setListIndex(3); // Open G: -2 0 0 0 -2 -2
    control<CheckBox>("Check1(2)")->setValue(0);
    ASSERT_EQ(form->windowTitle(), "Corvala: Open G: D B G D G D");

    const uint8_t strings[6] = {64, 59, 55, 50, 45, 40};
    for (uint8_t s = 0; s < 6; ++s)
        peer->send({static_cast<uint8_t>(144 + s), strings[s], 100});
    peer->send({150, 60, 100}); // channel 7: inactive strip
    peer->send({176, 64, 127}); // controller: never forwarded
    ASSERT_TRUE(waitFor(5));
    EXPECT_EQ(heard(),
              (std::vector<Bytes>{
                  {144, 62, 100}, {145, 59, 100}, {147, 50, 100}, {148, 43, 100}, {149, 38, 100}}));

    // The offsets change and a box is cleared while the notes sound: each
    // release still reaches the note that was sent.
    control<DropDownList>("Combo3")->setListIndex(0);
    control<CheckBox>("Check1(0)")->setValue(0);
    for (uint8_t s = 0; s < 6; ++s)
        peer->send({static_cast<uint8_t>(144 + s), strings[s], 0});
    ASSERT_TRUE(waitFor(10));
    const auto all = heard();
    EXPECT_EQ(
        std::vector<Bytes>(all.begin() + 5, all.end()),
        (std::vector<Bytes>{{144, 62, 0}, {145, 59, 0}, {147, 50, 0}, {148, 43, 0}, {149, 38, 0}}));
}

// With "Pass Bends and Controllers" on, a bend and a controller leave in the
// cycle and at the frame they came, on their string's channel; off, only the
// note does.
TEST_F(JackLivePath, BendsAndControllersLeaveInTheirCycleOnlyWhenPassed) {
    choose("Combo1", listener->inName());
    ASSERT_TRUE(routeCarries(*peer, *listener, true));
    control<DropDownList>("Combo3")->setListIndex(3); // Open G: -2 0 0 0 -2 -2
    showActive(form.get());
    const uint32_t last = peer->period() - 1;
    const std::vector<std::pair<Bytes, uint32_t>> played = {
        {noteOn(4, 45, 100), 0}, {pitchBend(4, 0, 80), 1}, {controlChange(4, 1, 70), last}};

    for (const auto& [bytes, offset] : played)
        peer->sendAt(bytes, offset);
    auto off = heardTimed(1);
    ASSERT_EQ(off.size(), 1u);
    EXPECT_EQ(off[0].bytes, noteOn(4, 43, 100));

    clickMenu(form.get(), {"mnuFile", "mnuPassControllers"});
    for (const auto& [bytes, offset] : played)
        peer->sendAt(bytes, offset);
    auto on = heardTimed(4);
    const auto sent = peer->sentTimed();
    ASSERT_EQ(sent.size(), 6u);
    ASSERT_EQ(on.size(), 4u);
    const std::vector<Peer::Timed> expected = {{noteOn(4, 43, 100), sent[3].frame},
                                               {pitchBend(4, 0, 80), sent[4].frame},
                                               {controlChange(4, 1, 70), sent[5].frame}};
    EXPECT_EQ(std::vector<Peer::Timed>(on.begin() + 1, on.end()), expected);
}

// Offsets whose retuned pitch does not exist, typed into the first string's
// box: the note never leaves, at its old pitch or any other, and each note-on
// is counted; a sane offset after them plays.
TEST_F(JackLivePath, ANoteWhosePitchDoesNotExistNeverLeaves) {
    choose("Combo1", peer->inName());
    ASSERT_TRUE(routeCarries(*peer, *peer));
    uint64_t counted = form->MIDIInput1.NotesOutOfRange();
    for (const char* offset : {"68", "32708", "40000", "1e308"}) {
        QTest::keyClick(offsetBox(0), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(offsetBox(0), QString::fromLatin1(offset));
        ASSERT_EQ(offsetBox(0)->text(), offset);
        peer->send({144, 60, 100});
        peer->send({144, 60, 0});
        // Nothing comes out to wait for: the count says the note was played.
        QElapsedTimer t;
        t.start();
        while (form->MIDIInput1.NotesOutOfRange() == counted && t.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        EXPECT_EQ(form->MIDIInput1.NotesOutOfRange(), counted + 1) << offset;
        counted = form->MIDIInput1.NotesOutOfRange();
    }
    QTest::keyClick(offsetBox(0), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(offsetBox(0), QStringLiteral("1"));
    peer->send({144, 60, 100});
    ASSERT_TRUE(waitFor(1));
    EXPECT_EQ(heard(), (std::vector<Bytes>{{144, 61, 100}}));
    EXPECT_EQ(form->MIDIInput1.NotesOutOfRange(), counted);
}
