// Latency of the live path and throughput of the input pump.
//
// live_latency jack [notes]: over the running JACK server, a sender client
// plays note-ons with their releases at about 200 per second (and once at
// 1,000 per second); one copy goes
// through the program (a main window with the standard devices, input set to
// the sender, output to the receiver) and one straight to a second port of
// the receiver client. Latency is taken on JACK's frame clock (received minus
// sent frame), first with the window idle, then while a preset is chosen
// every 100 ms with the MIDI monitor open. Xruns are counted, and notes lost within 50 ms of one
// are told apart. For each pass it also times the events and repaints that held the window's
// thread, and it prints what the built-in synthesizer's engine reports.
//
// live_latency pump: the input pump alone over in-memory devices: messages
// per second through drainInput, and a 100,000-message burst
// checked for losses and order, with the peak memory.
//
// Prints Markdown tables; bench/live_latency.sh starts the JACK servers.
#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "app/shell/form1.h"
#include "bench_support.h"
#include "core/error.h"
#include "engine/live/device_catalog.h"
#include "engine/live/synth/synth_engine.h"
#include "support/memory_backend.h"

namespace {

using namespace corvala;
using namespace corvala::bench;
using Clock = std::chrono::steady_clock;

constexpr int kNotesPerSecond = 200, kFastNotesPerSecond = 1000;
constexpr const char* kSenderName = "latency_sender";
constexpr const char* kReceiverName = "latency_receiver";

double peakMemoryMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The application, timing what holds the window's thread: every outermost
// event it delivers, and the window repaints among them.
class TimedApplication : public QApplication {
  public:
    using QApplication::QApplication;

    struct Times {
        std::vector<double> eventMs, repaintMs;
    };
    void startTiming() {
        times_ = {};
        timing_ = true;
    }
    Times stopTiming() {
        timing_ = false;
        return std::move(times_);
    }

    bool notify(QObject* receiver, QEvent* e) override {
        if (!timing_ || depth_ > 0) return QApplication::notify(receiver, e);
        const bool repaint = e->type() == QEvent::UpdateRequest;
        const auto before = Clock::now();
        ++depth_;
        const bool handled = QApplication::notify(receiver, e);
        --depth_;
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - before).count();
        times_.eventMs.push_back(ms);
        if (repaint) times_.repaintMs.push_back(ms);
        return handled;
    }

  private:
    bool timing_ = false;
    int depth_ = 0;
    Times times_;
};

struct Arrival {
    int port = 0; // 0 through the program, 1 direct
    std::array<uint8_t, 3> bytes{};
    jack_nframes_t frame = 0;
    jack_nframes_t period = 0; // first frame of the period it arrived in
};

// A JACK client with two MIDI inputs that notes every arrival with its frame,
// and the frame clock at every xrun.
class JackReceiver {
  public:
    static constexpr size_t capacity = 1 << 17;

    JackReceiver() : client_(openJackClient(kReceiverName)), arrivals_(capacity), xruns_(capacity) {
        ports_[0] = registerMidiPort(client_, "program", JackPortIsInput);
        ports_[1] = registerMidiPort(client_, "direct", JackPortIsInput);
        if (jack_set_process_callback(client_, &JackReceiver::process, this) != 0 ||
            jack_set_xrun_callback(client_, &JackReceiver::xrun, this) != 0 ||
            jack_activate(client_) != 0)
            throw Error("cannot start the JACK receiver");
    }
    ~JackReceiver() { jack_client_close(client_); }
    std::string portName(int port) const { return jack_port_name(ports_[port]); }
    jack_nframes_t period() const { return jack_get_buffer_size(client_); }
    jack_nframes_t sampleRate() const { return jack_get_sample_rate(client_); }

    // Main thread: what arrived so far, from index `from` on.
    size_t arrivalCount() const { return arrivalCount_.load(std::memory_order_acquire); }
    std::vector<Arrival> arrivals(size_t from) const {
        const size_t n = arrivalCount();
        return {arrivals_.begin() + static_cast<long>(std::min(from, n)),
                arrivals_.begin() + static_cast<long>(n)};
    }
    size_t xrunCount() const { return xrunCount_.load(std::memory_order_acquire); }
    std::vector<jack_nframes_t> xruns(size_t from) const {
        const size_t n = xrunCount();
        return {xruns_.begin() + static_cast<long>(std::min(from, n)),
                xruns_.begin() + static_cast<long>(n)};
    }

  private:
    static int process(jack_nframes_t frames, void* self) {
        static_cast<JackReceiver*>(self)->take(frames);
        return 0;
    }
    void take(jack_nframes_t frames) {
        const jack_nframes_t now = jack_last_frame_time(client_);
        size_t n = arrivalCount_.load(std::memory_order_relaxed);
        for (int p = 0; p < 2; ++p) {
            void* buffer = jack_port_get_buffer(ports_[p], frames);
            const uint32_t count = jack_midi_get_event_count(buffer);
            for (uint32_t i = 0; i < count && n < capacity; ++i) {
                jack_midi_event_t e;
                if (jack_midi_event_get(&e, buffer, i) != 0 || e.size != 3) continue;
                Arrival& a = arrivals_[n++];
                a.port = p;
                std::memcpy(a.bytes.data(), e.buffer, 3);
                a.frame = now + e.time;
                a.period = now;
            }
        }
        arrivalCount_.store(n, std::memory_order_release);
    }
    static int xrun(void* self) {
        auto& me = *static_cast<JackReceiver*>(self);
        const size_t n = me.xrunCount_.load(std::memory_order_relaxed);
        if (n < capacity) {
            me.xruns_[n] = jack_frame_time(me.client_);
            me.xrunCount_.store(n + 1, std::memory_order_release);
        }
        return 0;
    }

    jack_client_t* client_;
    std::array<jack_port_t*, 2> ports_{};
    std::vector<Arrival> arrivals_;
    std::atomic<size_t> arrivalCount_{0};
    std::vector<jack_nframes_t> xruns_;
    std::atomic<size_t> xrunCount_{0};
};

// Note i: a note-on on string i % 6 at about i / perSecond s (jittered so the
// notes fall on every offset within a period) and its release, a note-on of
// velocity 0, 100 frames later. Channel and velocity identify a note-on for
// 762 notes, whatever the window does to its note number.
std::vector<PlannedMessage> notePlan(int notes, jack_nframes_t rate, int perSecond) {
    const jack_nframes_t spacing = rate / static_cast<jack_nframes_t>(perSecond);
    const jack_nframes_t release = spacing * 5 / 12;
    std::vector<PlannedMessage> plan;
    uint32_t random = 12345;
    for (int i = 0; i < notes; ++i) {
        random = random * 1103515245u + 12345u;
        const jack_nframes_t jitter = (random >> 16) % (spacing - release);
        const jack_nframes_t on = static_cast<jack_nframes_t>(i) * spacing + jitter;
        const auto status = static_cast<uint8_t>(0x90 | (i % 6));
        const auto note = static_cast<uint8_t>(45 + (i * 7) % 30);
        const auto velocity = static_cast<uint8_t>(1 + i % 127);
        plan.push_back({on, {status, note, velocity}});
        plan.push_back({on + release, {status, note, 0}});
    }
    return plan;
}

bool isStrike(const std::array<uint8_t, 3>& m) {
    return (m[0] & 0xF0) == 0x90 && m[2] > 0;
}
bool isRelease(const std::array<uint8_t, 3>& m) {
    return ((m[0] & 0xF0) == 0x90 && m[2] == 0) || (m[0] & 0xF0) == 0x80;
}
int strikeKey(const std::array<uint8_t, 3>& m) {
    return (m[0] & 0x0F) * 128 + m[2];
}

// One pass of the plan: what was sent when, what arrived, the xruns.
struct JackRun {
    const char* window;
    std::vector<PlannedMessage> plan;
    std::vector<jack_nframes_t> sentAt, sentPeriod;
    std::vector<Arrival> arrivals;
    std::vector<jack_nframes_t> xruns;
    TimedApplication::Times thread;
};

struct PathResult {
    int strikesSent = 0, strikesReceived = 0, releasesReceived = 0;
    std::vector<int64_t> latency;      // frames, sorted
    std::array<int, 4> periodsLater{}; // arrivals 0, 1, 2 and 3 or more periods after sending
    int lost = 0, lostNearXrun = 0;
};

// Matches the strikes that reached one port to the ones sent, in order per
// channel and velocity; a strike not matched within a second is lost.
PathResult matchPath(const JackRun& run, int port, jack_nframes_t period, jack_nframes_t rate) {
    const auto& plan = run.plan;
    const auto& sentAt = run.sentAt;
    PathResult r;
    std::vector<std::deque<size_t>> waiting(16 * 128);
    for (size_t i = 0; i < plan.size(); ++i)
        if (isStrike(plan[i].bytes)) {
            waiting[static_cast<size_t>(strikeKey(plan[i].bytes))].push_back(i);
            ++r.strikesSent;
        }
    std::vector<size_t> lost;
    for (const Arrival& a : run.arrivals) {
        if (a.port != port) continue;
        if (isRelease(a.bytes)) ++r.releasesReceived;
        if (!isStrike(a.bytes)) continue;
        auto& queue = waiting[static_cast<size_t>(strikeKey(a.bytes))];
        while (!queue.empty() && framesBetween(sentAt[queue.front()], a.frame) > rate) {
            lost.push_back(queue.front());
            queue.pop_front();
        }
        if (queue.empty()) continue;
        r.latency.push_back(framesBetween(sentAt[queue.front()], a.frame));
        const int64_t later = framesBetween(run.sentPeriod[queue.front()], a.period) / period;
        ++r.periodsLater[static_cast<size_t>(std::clamp<int64_t>(later, 0, 3))];
        queue.pop_front();
        ++r.strikesReceived;
    }
    for (const auto& queue : waiting)
        lost.insert(lost.end(), queue.begin(), queue.end());
    r.lost = static_cast<int>(lost.size());
    const int64_t near = rate / 20; // 50 ms either side of an xrun
    for (size_t i : lost)
        if (std::any_of(run.xruns.begin(), run.xruns.end(), [&](jack_nframes_t x) {
                return std::abs(framesBetween(sentAt[i], x)) <= near;
            }))
            ++r.lostNearXrun;
    std::sort(r.latency.begin(), r.latency.end());
    return r;
}

int64_t percentile(const std::vector<int64_t>& sorted, double p) {
    if (sorted.empty()) return 0;
    const auto rank = static_cast<size_t>(p / 100 * static_cast<double>(sorted.size()) + 0.999999);
    return sorted[std::clamp<size_t>(rank, 1, sorted.size()) - 1];
}

JackRun playThrough(const char* window, JackSender& sender, JackReceiver& receiver, int notes,
                    TimedApplication& app, int perSecond = kNotesPerSecond) {
    JackRun run{window, notePlan(notes, receiver.sampleRate(), perSecond), {}, {}, {}, {}, {}};
    app.startTiming();
    const size_t arrivalsFrom = receiver.arrivalCount(), xrunsFrom = receiver.xrunCount();
    sender.start(run.plan);
    const int seconds = notes / perSecond;
    runUntil([&] { return sender.done(); }, 1000 * (seconds + 10));
    if (!sender.done()) throw Error("the sender did not finish its plan");
    runFor(500); // the last notes on their way
    run.sentAt = sender.sentAt();
    run.sentPeriod = sender.sentPeriod();
    run.arrivals = receiver.arrivals(arrivalsFrom);
    run.xruns = receiver.xruns(xrunsFrom);
    run.thread = app.stopTiming();
    return run;
}

std::string loadAverage() {
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    return fixed(load[0], 2) + " " + fixed(load[1], 2) + " " + fixed(load[2], 2);
}

void printJackHeader(jack_nframes_t period, jack_nframes_t rate) {
    std::printf("\nJACK dummy server, %u frames per period (%.0f µs) at %u Hz; load average %s\n\n",
                period, 1e6 * period / rate, rate, loadAverage().c_str());
    std::printf(
        "| window | path | on sent | on recv | releases recv | p50 µs | p99 µs | max µs | "
        "p50 periods | p99 periods | max periods | arrived in period +0/+1/+2/+3… | "
        "added frames p50 / p99 / max | offsets kept | xruns | lost (near xrun) | target |\n");
    std::printf(
        "|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|---:|---:|---:|---:|---|\n");
}

// The program's share: its percentile minus the direct path's, in frames.
int64_t addedFrames(const PathResult& program, const PathResult& direct, double p) {
    if (p >= 100)
        return (program.latency.empty() ? 0 : program.latency.back()) -
               (direct.latency.empty() ? 0 : direct.latency.back());
    return percentile(program.latency, p) - percentile(direct.latency, p);
}

// The share of received strikes that left at the frame they were sent at.
double offsetsKept(const PathResult& r) {
    if (r.latency.empty()) return 0;
    const auto kept = std::count(r.latency.begin(), r.latency.end(), int64_t{0});
    return 100.0 * static_cast<double>(kept) / static_cast<double>(r.latency.size());
}

// Where the direct path loses nothing, the program adds 0 / 0 / 0 frames and
// keeps every offset the direct path keeps (an xrun delays both alike). Notes lost within 50 ms of
// an xrun are JACK's; any other loss fails.
std::string verdict(const PathResult& program, const PathResult& direct) {
    const bool complete = program.lost == program.lostNearXrun;
    if (direct.lost > 0) return complete ? "direct path lost notes: no target" : "MISSED (lost)";
    const bool met = complete && program.lost == 0 && addedFrames(program, direct, 50) == 0 &&
                     addedFrames(program, direct, 99) == 0 &&
                     addedFrames(program, direct, 100) == 0 &&
                     offsetsKept(program) >= offsetsKept(direct);
    return std::string("0 / 0 / 0, offsets kept as direct: ") + (met ? "met" : "MISSED");
}

std::string medianAndMax(std::vector<double> ms) {
    if (ms.empty()) return "- / -";
    std::sort(ms.begin(), ms.end());
    return fixed(ms[ms.size() / 2], 2) + " / " + fixed(ms.back(), 2);
}

void printWindowThread(const std::vector<JackRun>& runs) {
    std::printf("\n| window | events handled | event ms, median / max | repaints | "
                "repaint ms, median / max |\n|---|---:|---:|---:|---:|\n");
    for (const JackRun& run : runs)
        std::printf("| %s | %zu | %s | %zu | %s |\n", run.window, run.thread.eventMs.size(),
                    medianAndMax(run.thread.eventMs).c_str(), run.thread.repaintMs.size(),
                    medianAndMax(run.thread.repaintMs).c_str());
}

void printJackRun(const JackRun& run, jack_nframes_t period, jack_nframes_t rate) {
    const PathResult program = matchPath(run, 0, period, rate);
    const PathResult direct = matchPath(run, 1, period, rate);
    const auto us = [&](int64_t frames) { return fixed(1e6 * frames / rate, 0); };
    const auto periods = [&](int64_t frames) {
        return fixed(static_cast<double>(frames) / period, 2);
    };
    for (int p = 0; p < 2; ++p) {
        const PathResult& r = p == 0 ? program : direct;
        const int64_t p50 = percentile(r.latency, 50), p99 = percentile(r.latency, 99);
        const int64_t max = r.latency.empty() ? 0 : r.latency.back();
        const std::string target = p == 0 ? verdict(program, direct) : std::string("floor");
        const std::string added =
            p == 0 ? std::to_string(addedFrames(program, direct, 50)) + " / " +
                         std::to_string(addedFrames(program, direct, 99)) + " / " +
                         std::to_string(addedFrames(program, direct, 100))
                   : std::string("-");
        const auto& later = r.periodsLater;
        std::printf("| %s | %s | %d | %d | %d | %s | %s | %s | %s | %s | %s | %d/%d/%d/%d | %s | "
                    "%s %% | %zu | %d (%d) | %s |\n",
                    run.window, p == 0 ? "through the program" : "direct", r.strikesSent,
                    r.strikesReceived, r.releasesReceived, us(p50).c_str(), us(p99).c_str(),
                    us(max).c_str(), periods(p50).c_str(), periods(p99).c_str(),
                    periods(max).c_str(), later[0], later[1], later[2], later[3], added.c_str(),
                    fixed(offsetsKept(r), 1).c_str(), run.xruns.size(), r.lost, r.lostNearXrun,
                    target.c_str());
    }
}

// The synthesizer's engine as the standard catalogue makes it, and the JACK
// latency of its outputs when it plays through JACK.
void printSynthEngine(jack_client_t* client) {
    live::SynthEngine engine(live::SynthEngine::Audio::Driver);
    std::printf("\nBuilt-in synthesizer engine\n\n| measure | value |\n|---|---:|\n");
    std::printf("| audio driver | %s |\n",
                engine.hasAudioDriver() ? engine.audioDriverName().c_str() : "(none)");
    std::printf("| sample rate (Hz) | %d |\n", engine.sampleRate());
    runFor(300); // the driver connects its ports and renders its first periods
    const live::SynthEngine::AudioBuffer buffer = engine.audioBuffer();
    std::printf("| audio buffer in use (frames per callback × periods) | %d × %d = %d |\n",
                buffer.periodFrames, buffer.periods, buffer.frames());
    if (engine.audioDriverName() != "jack") return;
    const char** ports =
        jack_get_ports(client, "^Corvala synth", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput);
    jack_latency_range_t range{0, 0};
    if (ports && ports[0])
        jack_port_get_latency_range(jack_port_by_name(client, ports[0]), JackPlaybackLatency,
                                    &range);
    if (ports) jack_free(ports);
    const jack_nframes_t period = jack_get_buffer_size(client);
    std::printf("| frames rendered per callback (JACK period) | %u |\n", period);
    std::printf("| playback latency of its output port (frames) | %u..%u |\n", range.min,
                range.max);
    std::printf("| audio buffer ≤ 2 × 64 frames | %s |\n", period > 64
                                                               ? "set by the JACK period here"
                                                           : range.max <= 2 * 64 ? "met"
                                                                                 : "MISSED");
}

int benchJack(TimedApplication& app, int notes) {
    JackSender sender(kSenderName, false);
    JackReceiver receiver;
    if (jack_connect(sender.client(), sender.outName().c_str(), receiver.portName(1).c_str()) != 0)
        throw Error("cannot connect the sender to the receiver");

    QTemporaryDir programFolder; // no option file, so no tip window
    {
        auto catalog = live::DeviceCatalog::standard();
        shell::Form1 form(
            *catalog, shell::TipPlaces{programFolder.path(), programFolder.filePath("tips.ini")});
        form.startUp();
        choose(form, "Combo2", sender.outName());
        choose(form, "Combo1", receiver.portName(0));
        if (form.MIDIInput1.State() < 2 || form.MIDIOutput1.State() < 1)
            throw Error("the window did not open the sender and the receiver");
        runFor(500); // connections settle

        std::vector<JackRun> runs;
        runs.push_back(playThrough("idle", sender, receiver, notes, app));
        runs.push_back(
            playThrough("idle, 1,000 notes/s", sender, receiver, notes, app, kFastNotesPerSecond));

        shell::DropDownList* presets = dropDownList(form, "Combo3");
        QTimer busy;
        int preset = 0;
        std::vector<double> handlerMs;
        QObject::connect(&busy, &QTimer::timeout, &form, [&] {
            const auto before = Clock::now();
            presets->setListIndex(++preset % presets->count());
            handlerMs.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - before).count());
        });
        // The MIDI monitor is open while busy: it must not slow the live path.
        form.showMonitor();
        busy.start(100);
        runs.push_back(playThrough("busy", sender, receiver, notes, app));
        busy.stop();

        printJackHeader(receiver.period(), receiver.sampleRate());
        for (const JackRun& run : runs)
            printJackRun(run, receiver.period(), receiver.sampleRate());
        std::printf("\nAn offset kept is a strike received at the very frame it was sent at; "
                    "added frames are the program's percentile minus the direct path's.\n");
        printWindowThread(runs);
        std::printf("\nWhile busy, %d presets were chosen; the choice took %s ms (median / "
                    "max).\n",
                    preset, medianAndMax(handlerMs).c_str());
    }
    printSynthEngine(sender.client());
    return 0;
}

// Pair j of the burst: a note-on and its release on string j % 6; the note
// number and the velocity count the pairs.
std::vector<uint8_t> burstMessage(int k) {
    const int j = k / 2;
    const auto status = static_cast<uint8_t>(0x90 | (j % 6));
    const auto note = static_cast<uint8_t>((j / 6) % 128);
    const auto velocity = static_cast<uint8_t>(k % 2 == 1 ? 0 : 1 + (j / 768) % 127);
    return {status, note, velocity};
}

int benchPump() {
    constexpr const char* in = "Bench in";
    constexpr const char* out = "Bench out";
    live::DeviceCatalog catalog;
    auto& memory = catalog.add(std::make_unique<live::MemoryBackend>());
    memory.addOutput("Default out");
    memory.addOutput(out);
    memory.addInput(in);
    QTemporaryDir programFolder;
    shell::Form1 form(catalog,
                      shell::TipPlaces{programFolder.path(), programFolder.filePath("tips.ini")});
    form.startUp();
    if (form.MIDIInput1.State() < 2 || form.MIDIOutput1.DeviceName() != out)
        throw Error("the window did not open the in-memory devices");
    const double startedMb = peakMemoryMb();

    std::printf("\nInput pump over in-memory devices\n\n| measure | value | target |\n"
                "|---|---:|---|\n");

    // Rate: the handler drains what was injected before it; five rounds.
    constexpr int kRateMessages = 50000;
    std::vector<double> rates;
    for (int round = 0; round < 5; ++round) {
        for (int k = 0; k < kRateMessages; ++k)
            memory.inject(in, burstMessage(k));
        const auto before = Clock::now();
        form.pump().drainInput();
        const double seconds = std::chrono::duration<double>(Clock::now() - before).count();
        rates.push_back(kRateMessages / seconds);
        QCoreApplication::processEvents(); // the wake-up that finds the queue empty
    }
    std::sort(rates.begin(), rates.end());
    std::printf("| pump rate, median of 5 × %d (messages/s) | %.0f | ≥ 1,000,000: %s |\n",
                kRateMessages, rates[2], rates[2] >= 1e6 ? "met" : "MISSED");
    std::printf("| pump rate, best round (messages/s) | %.0f | |\n", rates.back());

    // Burst: fed in chunks that the event loop's pump drains between them.
    constexpr int kBurst = 100000, kChunk = 10000;
    const size_t sentBefore = memory.sent(out).size();
    const uint64_t droppedBefore = form.MIDIInput1.DroppedCount();
    const auto before = Clock::now();
    for (int k = 0; k < kBurst;) {
        for (const int end = std::min(k + kChunk, kBurst); k < end; ++k)
            memory.inject(in, burstMessage(k));
        runUntil([&] { return form.MIDIInput1.MessageCount() == 0; }, 10000);
    }
    const double burstSeconds = std::chrono::duration<double>(Clock::now() - before).count();
    const double burstMb = peakMemoryMb(); // before this program copies what was sent
    const auto sent = memory.sent(out);
    long received = static_cast<long>(sent.size() - sentBefore), firstDifference = -1;
    for (long k = 0; k < std::min<long>(received, kBurst) && firstDifference < 0; ++k)
        if (sent[sentBefore + static_cast<size_t>(k)].bytes != burstMessage(static_cast<int>(k)))
            firstDifference = k;
    const bool intact = received == kBurst && firstDifference < 0;
    std::printf("| burst: sent / received, fed %d at a time | %d / %ld | |\n", kChunk, kBurst,
                received);
    std::printf("| burst: dropped by the input queue | %llu | 0 |\n",
                static_cast<unsigned long long>(form.MIDIInput1.DroppedCount() - droppedBefore));
    std::printf("| burst: first message out of place | %s | none: %s |\n",
                firstDifference < 0 ? "none" : std::to_string(firstDifference).c_str(),
                intact ? "met" : "MISSED");
    std::printf("| burst: wall time, event loop included (ms) | %.1f | |\n", burstSeconds * 1e3);
    std::printf("| peak memory after start-up (MB) | %.1f | |\n", startedMb);
    std::printf("| peak memory after the burst (MB; the in-memory output keeps all %ld messages "
                "sent) | %.1f | |\n",
                static_cast<long>(sentBefore) + received, burstMb);
    return intact ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    const int notes = argc > 2 ? std::atoi(argv[2]) : 2000;
    if ((mode != "jack" && mode != "pump") || notes < 1) {
        std::fprintf(stderr, "usage: live_latency jack [notes] | live_latency pump\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    try {
        return mode == "jack" ? benchJack(app, notes) : benchPump();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "live_latency: %s\n", e.what());
        return 1;
    }
}
