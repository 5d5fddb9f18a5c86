// A take recorded from a JACK input is placed by the frames at which its
// messages arrived, on a JACK server of the test's own: a guitar peer writes
// notes at known frames, the record button is clicked, and mido reads the
// take back. One test makes the server miss its cycles (a client that
// stalls), where JACK's wall-clock estimate of a frame jumps and the frames
// stay the truth.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <thread>

#include "app/shell/form1.h"
#include "engine/live/jack/jack_backend.h"
#include "engine/live/jack/jack_session.h"
#include "support/form_fixture.h"
#include "support/jack_peer.h"
#include "support/jack_route.h"
#include "support/mido_notes.h"
#include "support/mouse.h"
#include "support/own_jack_server.h"

using namespace corvala;
using namespace corvala::shell;
using corvala::testing::Peer;
namespace ct = corvala::testing;

namespace {

constexpr int kWaitMs = 10000;
// The take's tick: 480 a beat at 120 bpm.
constexpr double kTickMs = 500.0 / 480;

// The note-ons of velocity 100 and above in a MIDI file, as mido reads them
// (the notes that try the route have less).
std::vector<ct::MidoNoteOn> noteOns(const QString& path) {
    std::vector<ct::MidoNoteOn> all = ct::midoNoteOns(path);
    std::erase_if(all, [](const ct::MidoNoteOn& n) { return n.velocity < 100; });
    return all;
}

// A JACK client that, once asked, takes `stallMs` in one process cycle, as a
// slow plugin would: the server misses its cycles (an xrun). Every cycle it
// notes its first frame and the instant JACK gives that frame.
class Staller {
  public:
    struct Cycle {
        jack_nframes_t frame = 0;
        jack_time_t us = 0;
    };
    Staller() : client_(jack_client_open("corvala_test_staller", JackNoStartServer, nullptr)) {
        if (!client_) return;
        jack_set_process_callback(client_, &Staller::process, this);
        jack_set_xrun_callback(client_, &Staller::xrun, this);
        jack_activate(client_);
    }
    ~Staller() {
        if (client_) jack_client_close(client_);
    }
    bool ok() const { return client_ != nullptr; }
    void stall(int ms) { stallMs_.store(ms); }
    bool stalled() const { return stallMs_.load() == 0; }
    int xruns() const { return xruns_.load(); }
    // The last cycle noted.
    Cycle latest() const {
        const size_t n = std::min(count_.load(std::memory_order_acquire), cycles_.size());
        return n ? cycles_[n - 1] : Cycle{};
    }
    // The instant JACK gave, in the cycle that held it, to the first frame of
    // that cycle; nullopt when no cycle noted holds the frame.
    std::optional<Cycle> cycleOf(jack_nframes_t frame) const {
        const size_t n = std::min(count_.load(std::memory_order_acquire), cycles_.size());
        const jack_nframes_t period = jack_get_buffer_size(client_);
        for (size_t i = 0; i < n; ++i)
            if (static_cast<jack_nframes_t>(frame - cycles_[i].frame) < period) return cycles_[i];
        return std::nullopt;
    }

  private:
    static int process(jack_nframes_t, void* self) {
        auto& me = *static_cast<Staller*>(self);
        const size_t at = me.count_.load(std::memory_order_relaxed);
        if (at < me.cycles_.size()) {
            const jack_nframes_t first = jack_last_frame_time(me.client_);
            me.cycles_[at] = {first, jack_frames_to_time(me.client_, first)};
            me.count_.store(at + 1, std::memory_order_release);
        }
        if (const int ms = me.stallMs_.load(); ms > 0) {
            // The stall itself: this test's fault, on purpose.
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            me.stallMs_.store(0);
        }
        return 0;
    }
    static int xrun(void* self) {
        ++static_cast<Staller*>(self)->xruns_;
        return 0;
    }
    jack_client_t* client_;
    std::array<Cycle, 1 << 16> cycles_{};
    std::atomic<size_t> count_{0};
    std::atomic<int> stallMs_{0};
    std::atomic<int> xruns_{0};
};

class JackTakeFrames : public ct::OwnJackServer {
  protected:
    void SetUp() override {
        ct::OwnJackServer::SetUp();
        if (IsSkipped()) return;
        ct::app();
        guitar = std::make_unique<Peer>("corvala_test_guitar");
        listener = std::make_unique<Peer>("corvala_test_listener");
        ASSERT_TRUE(guitar->ok() && listener->ok());
        qputenv("XDG_CONFIG_HOME", folder.path().toUtf8());
        catalog.add(std::make_unique<live::JackBackend>(std::make_shared<live::JackSession>()));
        form = std::make_unique<Form1>(
            catalog, TipPlaces{folder.path(), folder.filePath(QStringLiteral("tips.ini"))});
        form->startUp();
        ct::showActive(form.get());
        choose("Combo2", guitar->outName());
        choose("Combo1", listener->inName());
        ASSERT_TRUE(form->control<media::DirList>(QStringLiteral("Dir1"))->setPath(folder.path()));
        form->control<TextBox>(QStringLiteral("Text3"))->setText(QStringLiteral("take.mid"));
    }
    void TearDown() override {
        // The clients go before their server.
        form.reset();
        guitar.reset();
        listener.reset();
        ct::OwnJackServer::TearDown();
    }
    void choose(const char* listName, const std::string& device) {
        ct::chooseWithMouseOnceListed(form->control<DropDownList>(QString::fromLatin1(listName)),
                                      device, kWaitMs);
    }
    void clickRecord() {
        QTest::mouseClick(form->control<Button>(QStringLiteral("Command1")), Qt::LeftButton);
    }
    // Writes note-ons, the next at velocity 100, 101..., at these frames of
    // the next cycle, and notes the absolute frames they went out at.
    void play(const std::vector<uint32_t>& offsets) {
        const size_t before = guitar->sentTimed().size();
        for (size_t i = 0; i < offsets.size(); ++i)
            guitar->sendAt({0x90, 60, static_cast<uint8_t>(100 + frames.size() + i)}, offsets[i]);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return guitar->sentTimed().size() >= before + offsets.size(); }, kWaitMs));
        const auto sent = guitar->sentTimed();
        for (size_t i = 0; i < offsets.size(); ++i)
            frames.push_back(sent[before + i].frame);
    }
    // Each sent note's distance from the first, in the take and in frames.
    void expectTakeAtFrames() {
        clickRecord();
        ASSERT_EQ(form->recording.RecordFlag, 0);
        const auto taken = noteOns(folder.filePath(QStringLiteral("take.mid")));
        ASSERT_EQ(taken.size(), frames.size());
        const double rate = guitar->sampleRate();
        for (size_t i = 0; i < taken.size(); ++i) {
            EXPECT_EQ(taken[i].velocity, 100 + static_cast<int>(i));
            const double byFrames = static_cast<int32_t>(frames[i] - frames[0]) * 1000.0 / rate;
            // Both ends of a distance are rounded to whole ticks.
            EXPECT_NEAR(taken[i].ms - taken[0].ms, byFrames, kTickMs + 1e-9) << "note " << i;
        }
    }
    std::unique_ptr<Peer> guitar, listener;
    live::DeviceCatalog catalog;
    QTemporaryDir folder;
    std::unique_ptr<Form1> form;
    std::vector<uint32_t> frames; // of the notes played, in order
};

TEST_F(JackTakeFrames, NotesLieInTheTakeAtTheFramesTheyWereWrittenAt) {
    clickRecord();
    ASSERT_EQ(form->recording.RecordFlag, 1);
    ASSERT_TRUE(ct::routeCarries(*guitar, *listener));
    // Within one cycle and across cycles, at their first and last frames.
    const uint32_t period = guitar->period();
    play({0, period / 3, period - 1});
    QTest::qWait(50);
    play({period - 1});
    QTest::qWait(120);
    play({7});
    expectTakeAtFrames();
}

TEST_F(JackTakeFrames, AServerThatMissedCyclesMovesJacksWallClockButNotTheTake) {
    if (ct::onPipeWire()) GTEST_SKIP() << "the stall is made on jackd's dummy driver";
    const auto staller = std::make_unique<Staller>();
    ASSERT_TRUE(staller->ok());
    clickRecord();
    ASSERT_EQ(form->recording.RecordFlag, 1);
    ASSERT_TRUE(ct::routeCarries(*guitar, *listener));
    play({10});
    QTest::qWait(50);
    // What JACK's clock says of a cycle since the first note's, against the
    // frames between them.
    const auto apartMs = [&](const Staller::Cycle& later) {
        const auto first = staller->cycleOf(frames[0]);
        if (!first) return 0.0;
        const double wallMs = static_cast<double>(later.us - first->us) / 1000;
        return wallMs -
               static_cast<int32_t>(later.frame - first->frame) * 1000.0 / guitar->sampleRate();
    };
    // Each missed stretch of cycles sets JACK's clock a little further apart
    // from the frames (about a millisecond here).
    for (int i = 0; i < 40 && std::abs(apartMs(staller->latest())) < 6 * kTickMs; ++i) {
        staller->stall(60);
        ASSERT_TRUE(QTest::qWaitFor([&] { return staller->stalled(); }, kWaitMs));
        QTest::qWait(30);
    }
    play({20});
    ASSERT_TRUE(QTest::qWaitFor([&] { return staller->xruns() > 0; }, kWaitMs))
        << "the stalls made no xrun";
    const auto second = staller->cycleOf(frames[1]);
    ASSERT_TRUE(second);
    expectTakeAtFrames();
    // On a machine loaded enough, the server may resettle its clock to the
    // frames before the second note: the take is checked all the same, but
    // it showed nothing the other test does not.
    if (std::abs(apartMs(*second)) <= 5 * kTickMs)
        GTEST_SKIP() << "JACK's clock did not stay apart from the frames here";
}

} // namespace
