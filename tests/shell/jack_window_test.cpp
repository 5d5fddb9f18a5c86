// The real window over the tests' JACK server (scripts/jack-server.sh start):
// the MIDI monitor fed by a message sent through a JACK port, and JACK ports
// that appear, vanish and return while the window runs. The built-in outputs
// are in-memory stand-ins, so what the window sends can be read back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <jack/jack.h>
#include <malloc.h>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/form1.h"
#include "engine/live/jack/jack_backend.h"
#include "engine/live/jack/jack_session.h"
#include "engine/live/virtual/virtual_port_backend.h"
#include "support/form_fixture.h"
#include "support/jack_peer.h"
#include "support/memory_backend.h"
#include "support/midi_bytes.h"
#include "support/mouse.h"

using namespace corvala;
using namespace corvala::shell;
using corvala::testing::Peer;
namespace ct = corvala::testing;

namespace {

constexpr int kWaitMs = 10000; // a loaded machine may be slow; nothing here is timed

class JackWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        ct::app();
        if (!live::jackServerAnswers())
            GTEST_SKIP() << "no JACK server (scripts/jack-server.sh start)";
        memory = &catalog.add(std::make_unique<live::MemoryBackend>());
        memory->addOutput("Default out", live::DeviceKind::Builtin);
        memory->addOutput("Synth out", live::DeviceKind::Builtin);
        auto jack = std::make_shared<live::JackSession>();
        catalog.add(std::make_unique<live::JackBackend>(jack));
        catalog.add(std::make_unique<live::VirtualPortBackend>(jack));
    }
    void startWindow() {
        form = std::make_unique<Form1>(
            catalog, TipPlaces{folder.path(), folder.filePath(QStringLiteral("tips.ini"))});
        form->startUp();
        ct::showActive(form.get());
    }
    void TearDown() override { form.reset(); }

    DropDownList* inputs() const { return form->control<DropDownList>(QStringLiteral("Combo2")); }
    bool listed(const std::string& name) {
        return QTest::qWaitFor(
            [&] { return inputs()->findText(QString::fromStdString(name)) >= 0; }, kWaitMs);
    }
    void chooseInput(const std::string& name) {
        const int row = inputs()->findText(QString::fromStdString(name));
        ASSERT_GE(row, 0) << name;
        ct::chooseWithMouse(inputs(), row);
        ASSERT_EQ(inputs()->currentText().toStdString(), name);
    }
    void setOffset(int strip, const char* text) {
        auto* box = form->control<TextBox>(QStringLiteral("Text1(%1)").arg(strip));
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, QString::fromLatin1(text));
    }
    // What reached the synthesizer's stand-in apart from program changes.
    std::vector<ct::Bytes> notes() const {
        std::vector<ct::Bytes> out;
        for (const auto& s : memory->sent("Synth out"))
            if (midi::kindOf(s.bytes[0]) != midi::kProgramChange) out.push_back(s.bytes);
        return out;
    }

    live::DeviceCatalog catalog;
    live::MemoryBackend* memory = nullptr;
    QTemporaryDir folder;
    std::unique_ptr<Form1> form;
};

QString cell(const MonitorSide& side, int column) {
    return side.data(side.index(0, column), Qt::DisplayRole).toString();
}

TEST_F(JackWindow, TheMonitorShowsWhatCameInThroughJackAndWhatWentOut) {
    Peer peer;
    ASSERT_TRUE(peer.ok());
    startWindow();
    chooseInput(peer.outName());
    setOffset(0, "2");
    QTest::keyClick(form.get(), Qt::Key_M, Qt::ControlModifier);
    auto* monitor = form->findChild<MidiMonitor*>(QStringLiteral("MidiMonitor"));
    ASSERT_NE(monitor, nullptr);
    ASSERT_TRUE(monitor->isVisible());

    // A new connection carries from a later cycle on: the guitar plays until
    // a note is seen.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (monitor->inSide().rowCount() == 0) peer.send(ct::noteOn(0, 60, 100));
            QTest::qWait(50);
            return monitor->inSide().rowCount() > 0 && monitor->outSide().rowCount() > 0;
        },
        kWaitMs));
    const int note = 3, value = 4, channel = 1;
    EXPECT_EQ(cell(monitor->inSide(), note), "C4");
    EXPECT_EQ(cell(monitor->outSide(), note), "D4");
    EXPECT_EQ(cell(monitor->inSide(), channel), "1");
    EXPECT_EQ(cell(monitor->outSide(), value), "100");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !notes().empty(); }, kWaitMs));
    EXPECT_EQ(notes().front(), ct::noteOn(0, 62, 100));
}

TEST_F(JackWindow, AClientStartedLaterIsListedAndTheChosenPortIsReconnectedWhenItReturns) {
    startWindow();
    Peer peer;
    ASSERT_TRUE(peer.ok());
    ASSERT_TRUE(listed(peer.outName()));
    // PipeWire's JACK may tell of the peer's two ports one after the other.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return form->control<DropDownList>(QStringLiteral("Combo1"))
                       ->findText(QString::fromStdString(peer.inName())) >= 0;
        },
        kWaitMs));
    chooseInput(peer.outName());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return form->statusLine().state().startsWith(
                QString::fromStdString("In: " + peer.outName()));
        },
        kWaitMs));

    peer.unregisterOut();
    const QString gone = QString::fromStdString(peer.outName() + " (not available)");
    ASSERT_TRUE(QTest::qWaitFor([&] { return inputs()->currentText() == gone; }, kWaitMs));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return form->statusLine().state().contains(gone); }, kWaitMs));

    peer.registerOut();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return inputs()->currentText().toStdString() == peer.outName(); }, kWaitMs));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return form->statusLine().text().contains("is back and connected again"); },
        kWaitMs));
    // The connection made again carries from a later cycle on.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            peer.send(ct::noteOn(0, 64, 90));
            QTest::qWait(20);
            return !notes().empty();
        },
        kWaitMs));
    EXPECT_EQ(notes().back()[0], ct::noteOn(0, 64, 90)[0]);
}

// Another client's ports registered and unregistered round after round: the
// window lists and unlists them, and its heap stays where it was after the
// first rounds. (The lists' repaints once kept about 2.4 KB a round.)
TEST_F(JackWindow, PortsThatComeAndGoRoundAfterRoundHoldNoMemory) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the sanitizer's allocator keeps no heap figures of the C library";
#endif
    // PipeWire's JACK library keeps memory of its own in the process as ports
    // come and go (0.5 MB in one run), and a port unregistered there once
    // waited in the library for good: the window's heap is measured on jackd.
    if (const char* kind = std::getenv("CORVALA_JACK_SERVER");
        kind && kind == std::string("pipewire"))
        GTEST_SKIP() << "measured on jackd";
    startWindow();
    const std::unique_ptr<jack_client_t, int (*)(jack_client_t*)> churn(
        jack_client_open("corvala_test_churn", JackNoStartServer, nullptr), &jack_client_close);
    ASSERT_NE(churn, nullptr);
    ASSERT_EQ(jack_activate(churn.get()), 0);
    const int resting = inputs()->count();
    constexpr int kPorts = 10, kRounds = 150, kSettled = 30;
    std::vector<jack_port_t*> ports;
    long settled = 0;
    for (int round = 1; round <= kRounds; ++round) {
        for (int i = 0; i < kPorts; ++i)
            ports.push_back(jack_port_register(churn.get(), ("p" + std::to_string(i)).c_str(),
                                               JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0));
        ASSERT_TRUE(QTest::qWaitFor([&] { return inputs()->count() == resting + kPorts; }, kWaitMs))
            << "round " << round;
        for (jack_port_t* p : ports)
            jack_port_unregister(churn.get(), p);
        ports.clear();
        ASSERT_TRUE(QTest::qWaitFor([&] { return inputs()->count() == resting; }, kWaitMs))
            << "round " << round;
        if (round == kSettled) settled = static_cast<long>(mallinfo2().uordblks);
    }
    const long growth = static_cast<long>(mallinfo2().uordblks) - settled;
    EXPECT_LT(growth, 64 * 1024) << "bytes over " << kRounds - kSettled << " rounds";
}

} // namespace
