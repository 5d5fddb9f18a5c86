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
#include <QEventLoop>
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
#include <dirent.h>
#include <fstream>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "app/shell/form1.h"
#include "bench_support.h"
#include "core/error.h"
#include "engine/live/device_catalog.h"
#include "engine/live/synth/soundfont_search.h"
#include "engine/live/synth/synth_backend.h"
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

constexpr int kPaths = 3; // through the program, direct, through jalv
constexpr const char* kPathNames[kPaths] = {"through the program", "direct", "through jalv"};

struct Arrival {
    int port = 0; // a path: 0 through the program, 1 direct, 2 through jalv
    std::array<uint8_t, 3> bytes{};
    jack_nframes_t frame = 0;
    jack_nframes_t period = 0; // first frame of the period it arrived in
};

// CPU seconds (user + system) of one thread: the scheduler's nanosecond sum
// (schedstat) where the kernel keeps it, else the clock ticks of its stat
// file (10 ms each: too coarse for a thread at rest). 0 when unreadable.
double threadCpuSeconds(int pid, int tid) {
    const std::string task = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid);
    std::ifstream schedstat(task + "/schedstat");
    unsigned long long ns = 0;
    if (schedstat >> ns) return static_cast<double>(ns) / 1e9;
    std::ifstream in(task + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    const size_t close = text.rfind(')'); // the name may hold blanks
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::set<int> threadsOf(int pid) {
    std::set<int> tids;
    if (DIR* dir = opendir(("/proc/" + std::to_string(pid) + "/task").c_str())) {
        while (const dirent* e = readdir(dir))
            if (e->d_name[0] != '.') tids.insert(std::atoi(e->d_name));
        closedir(dir);
    }
    return tids;
}

std::set<int> ownThreads() {
    return threadsOf(getpid());
}

// The CPU of the program inside this process: the window's thread and every
// thread started since `before` (its JACK client, the synthesizer, the
// pump), not the sender's and receiver's clients. Read for a phase as a
// difference.
class ProgramCpu {
  public:
    explicit ProgramCpu(std::set<int> before) : before_(std::move(before)) {}
    double seconds() const {
        double sum = threadCpuSeconds(getpid(), getpid());
        for (int tid : ownThreads())
            if (!before_.count(tid)) sum += threadCpuSeconds(getpid(), tid);
        return sum;
    }

  private:
    std::set<int> before_;
};

// Another process's CPU seconds, 0 without one.
double processCpuSeconds(int pid) {
    double sum = 0;
    if (pid > 0)
        for (int tid : threadsOf(pid))
            sum += threadCpuSeconds(pid, tid);
    return sum;
}

// Private memory (Private_Clean + Private_Dirty) in MB.
double privateMb(const std::string& pid) {
    std::ifstream in("/proc/" + pid + "/smaps_rollup");
    std::string key;
    double kb = 0, sum = 0;
    while (in >> key) {
        if (key.rfind("Private_", 0) == 0 && in >> kb) sum += kb;
        in.ignore(1 << 12, '\n');
    }
    return sum / 1024;
}

// jalv hosting the transpose filter, started by the script: its client
// name and process id, or none.
struct Jalv {
    std::string client;
    int pid = 0;
    static Jalv fromEnvironment() {
        const char* client = std::getenv("LIVE_LATENCY_JALV");
        const char* pid = std::getenv("LIVE_LATENCY_JALV_PID");
        return client && pid ? Jalv{client, std::atoi(pid)} : Jalv{};
    }
    bool present() const { return !client.empty(); }
};

// Per thread of a process: its name, whether it runs realtime (FIFO or
// round-robin scheduling, as JACK's process threads do on a realtime server)
// and its CPU seconds.
struct ThreadSample {
    std::string name;
    double seconds = 0;
    bool realtime = false;
};
std::map<int, ThreadSample> threadSamples(int pid) {
    std::map<int, ThreadSample> all;
    for (int tid : threadsOf(pid)) {
        const std::string task = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid);
        ThreadSample t;
        std::getline(std::ifstream(task + "/comm"), t.name);
        std::ifstream in(task + "/stat");
        std::string text((std::istreambuf_iterator<char>(in)), {});
        const size_t close = text.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(text.substr(close + 2));
        std::string field;
        for (int i = 3; i <= 41 && fields >> field; ++i)
            if (i == 41) t.realtime = field == "1" || field == "2";
        t.seconds = threadCpuSeconds(pid, tid);
        all[tid] = t;
    }
    return all;
}

// CPU at rest, % of a core, over rounds of the same length for the program
// and jalv alike: per thread (the main thread, the realtime ones, the others
// by name), and each process's total per round.
struct RestThread {
    std::string label;
    std::vector<double> percent; // per round
};
struct RestProcess {
    std::map<int, RestThread> threads; // by thread id
    std::vector<double> total;         // per round
};
struct Rest {
    RestProcess program, jalv;
    int roundMs = 0;
};

std::string threadLabel(int pid, int tid, const ThreadSample& t) {
    if (tid == pid) return "main (" + t.name + ")";
    return (t.realtime ? "realtime: " : "") + t.name;
}

// One round of one process: each thread's share of `wall`, less the threads
// in `skip` (the benchmark's own sender and receiver clients).
void addRound(RestProcess& into, int pid, const std::map<int, ThreadSample>& before,
              const std::map<int, ThreadSample>& after, const std::set<int>& skip, double wall,
              size_t round) {
    double total = 0;
    for (const auto& [tid, t] : after) {
        if (skip.count(tid) && tid != pid) continue;
        const auto was = before.find(tid);
        const double used =
            100 * (t.seconds - (was == before.end() ? 0 : was->second.seconds)) / wall;
        RestThread& thread = into.threads[tid];
        thread.label = threadLabel(pid, tid, t);
        thread.percent.resize(round, 0.0); // not there in earlier rounds
        thread.percent.push_back(used);
        total += used;
    }
    into.total.push_back(total);
}

// The program (this process, less the benchmark's threads) and jalv at rest,
// measured over the same rounds: the event loop runs with nothing to do (a
// single timer ends each round, no poll of the benchmark's own).
constexpr int kRestRounds = 6;
constexpr int kRestRoundMs = 5000;
Rest measureRest(const std::set<int>& benchThreads, const Jalv& jalv) {
    Rest rest;
    rest.roundMs = kRestRoundMs;
    for (size_t round = 0; round < kRestRounds; ++round) {
        const auto own0 = threadSamples(getpid());
        const auto jalv0 = jalv.pid > 0 ? threadSamples(jalv.pid) : std::map<int, ThreadSample>{};
        const auto start = Clock::now();
        QEventLoop loop;
        QTimer::singleShot(kRestRoundMs, &loop, &QEventLoop::quit);
        loop.exec();
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        const auto own1 = threadSamples(getpid());
        const auto jalv1 = jalv.pid > 0 ? threadSamples(jalv.pid) : std::map<int, ThreadSample>{};
        addRound(rest.program, getpid(), own0, own1, benchThreads, wall, round);
        if (jalv.pid > 0) addRound(rest.jalv, jalv.pid, jalv0, jalv1, {}, wall, round);
    }
    for (RestProcess* p : {&rest.program, &rest.jalv})
        for (auto& [tid, thread] : p->threads)
            thread.percent.resize(kRestRounds, 0.0); // ended before the last round
    return rest;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}
std::string spread(const std::vector<double>& v) {
    if (v.empty()) return "-";
    const auto [low, high] = std::minmax_element(v.begin(), v.end());
    return fixed(*low, 3) + " – " + fixed(*high, 3);
}

// What rendering the synthesizer costs a core, in %, at `rate` frames a second
// in periods of `period`: an engine like the JACK client's with an output open
// and no note, rendered here on this thread through the JACK client's call
// for `settle` seconds of audio and then measured over five more. With a
// settle of 0 and no rest (a note-off every period keeps it awake) it is the
// cost of rendering silence; after a settle of 3 s it is what the engine costs
// at rest.
double synthRenderShare(jack_nframes_t period, jack_nframes_t rate, int settle, bool awake) {
    live::SynthEngine engine(live::SynthEngine::Audio::Jack);
    engine.outputOpened();
    std::vector<float> left(period), right(period);
    const uint8_t noteOff[3] = {0x80, 60, 0};
    for (jack_nframes_t done = 0; done < settle * rate; done += period)
        engine.render(period, left.data(), right.data());
    timespec t0{}, t1{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t0);
    for (jack_nframes_t done = 0; done < 5 * rate; done += period) {
        if (awake) engine.play(noteOff, sizeof noteOff);
        engine.render(period, left.data(), right.data());
    }
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t1);
    engine.outputClosed();
    const double cpu = static_cast<double>(t1.tv_sec - t0.tv_sec) +
                       static_cast<double>(t1.tv_nsec - t0.tv_nsec) / 1e9;
    return 100 * cpu / 5;
}

// One process's threads at rest, each with its median and spread; threads
// that used nothing in any round are counted in one line.
void printRestThreads(const char* process, const RestProcess& p) {
    int asleep = 0;
    for (const auto& [tid, thread] : p.threads) {
        if (*std::max_element(thread.percent.begin(), thread.percent.end()) < 0.0005) {
            ++asleep;
            continue;
        }
        std::printf("| %s | %s | %s | %s |\n", process, thread.label.c_str(),
                    fixed(median(thread.percent), 3).c_str(), spread(thread.percent).c_str());
    }
    if (asleep > 0) std::printf("| %s | %d threads that used nothing | 0 | |\n", process, asleep);
    std::printf("| %s | **total** | **%s** | %s |\n", process, fixed(median(p.total), 3).c_str(),
                spread(p.total).c_str());
}

// The rest table of one output: per thread, then the verdict. The program
// less its synthesizer's rendering at rest is held against jalv round by
// round: met when its median is at most jalv's, and clearly so when it is
// lower in every round.
void printRest(const char* output, const Rest& rest, bool jalvThere, double rendering) {
    std::printf("\nAt rest, output %s: %d rounds of %.0f s, the program and jalv (transpose "
                "filter) on the same server over the same rounds; %% of a core\n\n"
                "| process | thread | median | min – max |\n|---|---|---:|---:|\n",
                output, kRestRounds, rest.roundMs / 1000.0);
    printRestThreads("program", rest.program);
    if (jalvThere) printRestThreads("jalv", rest.jalv);
    std::vector<double> own, margin;
    for (size_t r = 0; r < rest.program.total.size(); ++r) {
        own.push_back(rest.program.total[r] - rendering);
        if (jalvThere) margin.push_back(rest.jalv.total[r] - own.back());
    }
    const bool met = jalvThere && median(own) <= median(rest.jalv.total);
    const bool everyRound =
        jalvThere && std::all_of(margin.begin(), margin.end(), [](double m) { return m > 0; });
    std::printf("\n| output | program | its synthesizer's rendering at rest | program less "
                "rendering | jalv | jalv − program, per round | target: program ≤ jalv |\n"
                "|---|---:|---:|---:|---:|---:|---|\n");
    std::printf(
        "| %s | %s (%s) | %s | %s (%s) | %s | %s | %s |\n", output,
        fixed(median(rest.program.total), 3).c_str(), spread(rest.program.total).c_str(),
        rendering > 0 ? fixed(rendering, 3).c_str() : "-", fixed(median(own), 3).c_str(),
        spread(own).c_str(),
        jalvThere
            ? (fixed(median(rest.jalv.total), 3) + " (" + spread(rest.jalv.total) + ")").c_str()
            : "-",
        jalvThere ? spread(margin).c_str() : "-",
        !jalvThere   ? "no jalv"
        : everyRound ? "met, below in every round"
        : met        ? "met at the median, not in every round"
                     : "MISSED");
}

// A JACK client with a MIDI input for each path that notes every arrival with its frame,
// and the frame clock at every xrun.
class JackReceiver {
  public:
    static constexpr size_t capacity = 1 << 17;

    JackReceiver() : client_(openJackClient(kReceiverName)), arrivals_(capacity), xruns_(capacity) {
        ports_[0] = registerMidiPort(client_, "program", JackPortIsInput);
        ports_[1] = registerMidiPort(client_, "direct", JackPortIsInput);
        ports_[2] = registerMidiPort(client_, "jalv", JackPortIsInput);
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
        for (int p = 0; p < kPaths; ++p) {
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
    std::array<jack_port_t*, kPaths> ports_{};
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
    double programCpu = 0, jalvCpu = 0; // % of a core over the pass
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

// Plays run.plan and keeps what the sender and the receiver saw.
void play(JackRun& run, JackSender& sender, JackReceiver& receiver, int notes,
          TimedApplication& app, int perSecond) {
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
}

// What the program and jalv used of a core while `phase` ran, in %.
struct CpuShare {
    double program = 0, jalv = 0;
};
CpuShare measureCpu(const ProgramCpu& program, const Jalv& jalv,
                    const std::function<void()>& phase) {
    const auto start = Clock::now();
    const double p0 = program.seconds(), j0 = processCpuSeconds(jalv.pid);
    phase();
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    return {100 * (program.seconds() - p0) / wall, 100 * (processCpuSeconds(jalv.pid) - j0) / wall};
}

JackRun playThrough(const char* window, JackSender& sender, JackReceiver& receiver, int notes,
                    TimedApplication& app, const ProgramCpu& cpu, const Jalv& jalv,
                    int perSecond = kNotesPerSecond) {
    JackRun run{window, notePlan(notes, receiver.sampleRate(), perSecond), {}, {}, {}, {}, {}};
    const CpuShare share =
        measureCpu(cpu, jalv, [&] { play(run, sender, receiver, notes, app, perSecond); });
    run.programCpu = share.program;
    run.jalvCpu = share.jalv;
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
    std::printf("|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|---:|---:|---:|---:|---:"
                "|---|\n");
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

void printJackRun(const JackRun& run, jack_nframes_t period, jack_nframes_t rate, bool jalv) {
    const PathResult direct = matchPath(run, 1, period, rate);
    const auto us = [&](int64_t frames) { return fixed(1e6 * frames / rate, 0); };
    const auto periods = [&](int64_t frames) {
        return fixed(static_cast<double>(frames) / period, 2);
    };
    for (int p = 0; p < (jalv ? kPaths : 2); ++p) {
        const PathResult r = matchPath(run, p, period, rate);
        const int64_t p50 = percentile(r.latency, 50), p99 = percentile(r.latency, 99);
        const int64_t max = r.latency.empty() ? 0 : r.latency.back();
        const std::string target = p == 0   ? verdict(r, direct)
                                   : p == 1 ? std::string("floor")
                                            : std::string("peer");
        const std::string added = p == 1 ? std::string("-")
                                         : std::to_string(addedFrames(r, direct, 50)) + " / " +
                                               std::to_string(addedFrames(r, direct, 99)) + " / " +
                                               std::to_string(addedFrames(r, direct, 100));
        const std::string cpu = p == 0   ? fixed(run.programCpu, 2)
                                : p == 2 ? fixed(run.jalvCpu, 2)
                                         : std::string("-");
        const auto& later = r.periodsLater;
        std::printf("| %s | %s | %d | %d | %d | %s | %s | %s | %s | %s | %s | %d/%d/%d/%d | %s | "
                    "%s %% | %zu | %d (%d) | %s | %s |\n",
                    run.window, kPathNames[p], r.strikesSent, r.strikesReceived, r.releasesReceived,
                    us(p50).c_str(), us(p99).c_str(), us(max).c_str(), periods(p50).c_str(),
                    periods(p99).c_str(), periods(max).c_str(), later[0], later[1], later[2],
                    later[3], added.c_str(), fixed(offsetsKept(r), 1).c_str(), run.xruns.size(),
                    r.lost, r.lostNearXrun, cpu.c_str(), target.c_str());
    }
}

// CPU at rest and at 1,000 notes/s against jalv's, and private memory.
void printCpuAndMemory(const CpuShare& idle, const JackRun& fast, const Jalv& jalv) {
    std::printf("\n| measure | program | jalv | target |\n|---|---:|---:|---|\n");
    std::printf(
        "| CPU at rest, output not the synthesizer (%% of a core) | %s | %s | ≤ 0.5: %s |\n",
        fixed(idle.program, 2).c_str(), jalv.present() ? fixed(idle.jalv, 2).c_str() : "-",
        idle.program <= 0.5 ? "met" : "MISSED");
    const std::string ratio =
        jalv.present() && fast.jalvCpu > 0
            ? "≤ 2 × jalv: " + std::string(fast.programCpu <= 2 * fast.jalvCpu ? "met" : "MISSED") +
                  " (" + fixed(fast.programCpu / fast.jalvCpu, 1) + " ×)"
            : std::string("no jalv: no target");
    std::printf("| CPU at 1,000 notes/s (%% of a core) | %s | %s | %s |\n",
                fixed(fast.programCpu, 2).c_str(),
                jalv.present() ? fixed(fast.jalvCpu, 2).c_str() : "-", ratio.c_str());
    std::printf("| private memory (MB) | %s | %s | |\n", fixed(privateMb("self"), 1).c_str(),
                jalv.present() ? fixed(privateMb(std::to_string(jalv.pid)), 1).c_str() : "-");
    std::printf("\nThe program's CPU is its window thread and the threads it started (JACK "
                "client, synthesizer, pump); its memory is this whole process, Qt, the "
                "SoundFont and the benchmark's own clients included.\n");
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

// Note to sound. A sound starts at the first sample above kOnsetLevel after
// at least 100 ms below it.
constexpr float kOnsetLevel = 0.001f; // −60 dBFS
constexpr int kSoundNotes = 40;
constexpr const char* kStandaloneName = "latency_fluidsynth";

// A JACK client with a stereo input for each synthesizer (0 the program's,
// 1 the standalone one) that notes the frame of each sound's start.
class OnsetRecorder {
  public:
    static constexpr int kSources = 2;
    static constexpr size_t capacity = 4096;

    OnsetRecorder() : client_(openJackClient("latency_recorder")) {
        for (int s = 0; s < kSources; ++s) {
            onsets_[s].resize(capacity);
            for (int c = 0; c < 2; ++c) {
                const std::string name = std::to_string(s) + (c == 0 ? "_left" : "_right");
                ports_[s][c] = jack_port_register(client_, name.c_str(), JACK_DEFAULT_AUDIO_TYPE,
                                                  JackPortIsInput, 0);
                if (!ports_[s][c]) throw Error("cannot register the recorder's ports");
            }
        }
        if (jack_set_process_callback(client_, &OnsetRecorder::process, this) != 0 ||
            jack_activate(client_) != 0)
            throw Error("cannot start the JACK recorder");
    }
    ~OnsetRecorder() { jack_client_close(client_); }
    jack_client_t* client() const { return client_; }
    std::string portName(int source, int channel) const {
        return jack_port_name(ports_[source][channel]);
    }
    // Main thread.
    std::vector<jack_nframes_t> onsets(int source) const {
        const size_t n = counts_[source].load(std::memory_order_acquire);
        return {onsets_[source].begin(), onsets_[source].begin() + static_cast<long>(n)};
    }

  private:
    static int process(jack_nframes_t frames, void* self) {
        static_cast<OnsetRecorder*>(self)->take(frames);
        return 0;
    }
    void take(jack_nframes_t frames) {
        const jack_nframes_t now = jack_last_frame_time(client_);
        const jack_nframes_t quiet = jack_get_sample_rate(client_) / 10;
        for (int s = 0; s < kSources; ++s) {
            const auto* left =
                static_cast<const float*>(jack_port_get_buffer(ports_[s][0], frames));
            const auto* right =
                static_cast<const float*>(jack_port_get_buffer(ports_[s][1], frames));
            for (jack_nframes_t i = 0; i < frames; ++i) {
                if (std::max(std::abs(left[i]), std::abs(right[i])) <= kOnsetLevel) {
                    ++quietFrames_[s];
                    continue;
                }
                const size_t n = counts_[s].load(std::memory_order_relaxed);
                if (quietFrames_[s] >= quiet && n < capacity) {
                    onsets_[s][n] = now + i;
                    counts_[s].store(n + 1, std::memory_order_release);
                }
                quietFrames_[s] = 0;
            }
        }
    }

    jack_client_t* client_;
    std::array<std::array<jack_port_t*, 2>, kSources> ports_{};
    std::array<std::vector<jack_nframes_t>, kSources> onsets_;
    std::array<std::atomic<size_t>, kSources> counts_{};
    std::array<jack_nframes_t, kSources> quietFrames_{};
};

// The frames from a note-on to the first sample above kOnsetLevel, rendered
// offline by an engine with the same SoundFont.
int offlineAttack(const std::string& soundFont, const std::array<uint8_t, 3>& note) {
    live::SynthEngine engine(live::SynthEngine::Audio::Offline, soundFont);
    engine.send(note.data(), note.size());
    const live::SynthEngine::Stereo out = engine.render(engine.sampleRate() / 4);
    for (size_t i = 0; i < out.left.size(); ++i)
        if (std::max(std::abs(out.left[i]), std::abs(out.right[i])) > kOnsetLevel)
            return static_cast<int>(i);
    return -1;
}

// Note to sound for each strike of the plan: its first onset within 200 ms.
struct SoundResult {
    std::vector<int64_t> frames; // sorted
    int silent = 0;
};
SoundResult matchSounds(const JackSender& sender, const std::vector<jack_nframes_t>& onsets,
                        jack_nframes_t rate) {
    SoundResult r;
    const auto& plan = sender.plan();
    for (size_t i = 0; i < plan.size(); ++i) {
        if (!isStrike(plan[i].bytes)) continue;
        const auto found = std::find_if(onsets.begin(), onsets.end(), [&](jack_nframes_t o) {
            const int64_t d = framesBetween(sender.sentAt()[i], o);
            return d >= 0 && d < rate / 5;
        });
        if (found == onsets.end())
            ++r.silent;
        else
            r.frames.push_back(framesBetween(sender.sentAt()[i], *found));
    }
    std::sort(r.frames.begin(), r.frames.end());
    return r;
}

// The standalone synthesizer, its input held open (it quits at end of input).
class StandaloneSynth {
  public:
    explicit StandaloneSynth(const std::string& soundFont) {
        const std::string command =
            std::string("exec fluidsynth -a jack -m jack -o audio.jack.id=") + kStandaloneName +
            " -o midi.jack.id=" + kStandaloneName + " '" + soundFont + "' >/dev/null 2>&1";
        pipe_ = popen(command.c_str(), "w");
        if (!pipe_) throw Error("cannot start fluidsynth");
    }
    ~StandaloneSynth() { pclose(pipe_); }

  private:
    FILE* pipe_;
};

bool hasPort(jack_client_t* client, const std::string& name) {
    return jack_port_by_name(client, name.c_str()) != nullptr;
}

// The same notes, one every 800 ms, into the program (output: the built-in
// synthesizer) and into a standalone fluidsynth, both heard by one recorder.
void benchSound(JackSender& sender) {
    const std::string soundFont = live::findGeneralMidiSoundFont(live::systemSoundFontFolders());
    const std::array<uint8_t, 3> note{0x90, 64, 100};
    const jack_nframes_t rate = sender.sampleRate();
    OnsetRecorder recorder;
    StandaloneSynth standalone(soundFont);
    const std::string standaloneIn = std::string(kStandaloneName) + ":midi_00";
    const std::string standaloneOut[2] = {std::string(kStandaloneName) + ":left",
                                          std::string(kStandaloneName) + ":right"};
    runUntil([&] { return hasPort(recorder.client(), standaloneOut[1]); }, 10000);
    if (jack_connect(recorder.client(), sender.outName().c_str(), standaloneIn.c_str()) != 0 ||
        jack_connect(recorder.client(), standaloneOut[0].c_str(),
                     recorder.portName(1, 0).c_str()) != 0 ||
        jack_connect(recorder.client(), standaloneOut[1].c_str(),
                     recorder.portName(1, 1).c_str()) != 0)
        throw Error("cannot connect fluidsynth between the sender and the recorder");

    QTemporaryDir programFolder;
    auto catalog = live::DeviceCatalog::standard();
    shell::Form1 form(*catalog,
                      shell::TipPlaces{programFolder.path(), programFolder.filePath("tips.ini")});
    form.startUp();
    choose(form, "Combo2", sender.outName());
    choose(form, "Combo1", live::SynthBackend::synthesizerName);
    // The piano on every channel, as the standalone synthesizer and the
    // offline attack play it (the window starts with a guitar, whose release
    // rings past the next note).
    dropDownList(form, "ComboPatch")->setListIndex(0);
    if (form.instruments().ChannelProgram()[0] != 0)
        throw Error("the window did not choose the piano");
    runFor(1000);
    const char** ports =
        jack_get_ports(recorder.client(), "^Corvala", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput);
    for (int c = 0; c < 2 && ports && ports[0] && ports[c]; ++c)
        jack_connect(recorder.client(), ports[c], recorder.portName(0, c).c_str());
    const bool heard = ports && ports[0] && ports[1];
    if (ports) jack_free(ports);
    if (!heard) throw Error("the program's synthesizer has no JACK audio outputs");
    runFor(1000);

    std::vector<PlannedMessage> plan;
    const jack_nframes_t spacing = rate * 4 / 5;
    for (int i = 0; i < kSoundNotes; ++i) {
        const jack_nframes_t on = static_cast<jack_nframes_t>(i) * spacing + (i * 37) % 64;
        plan.push_back({on, note});
        plan.push_back({on + rate / 10, {note[0], note[1], 0}});
    }
    sender.start(plan);
    runUntil([&] { return sender.done(); }, 1000 * (kSoundNotes + 10));
    runFor(500);

    const int attack = offlineAttack(soundFont, note);
    const SoundResult program = matchSounds(sender, recorder.onsets(0), rate);
    const SoundResult alone = matchSounds(sender, recorder.onsets(1), rate);
    const auto row = [&](const char* path, const SoundResult& r, const std::string& target) {
        const auto max = r.frames.empty() ? int64_t{0} : r.frames.back();
        std::printf("| %s | %d | %zu | %lld / %lld / %lld | %lld | %s |\n", path, kSoundNotes,
                    r.frames.size(), static_cast<long long>(percentile(r.frames, 50)),
                    static_cast<long long>(percentile(r.frames, 99)), static_cast<long long>(max),
                    static_cast<long long>(percentile(r.frames, 99) - attack), target.c_str());
    };
    std::printf("\nNote to sound (send frame → first sample above −60 dBFS at a recording "
                "client), %s; offline attack of the same note: %d frames\n\n",
                soundFont.c_str(), attack);
    std::printf("| synthesizer | notes | sounded | frames p50 / p99 / max | p99 − offline "
                "attack | target |\n|---|---:|---:|---:|---:|---|\n");
    const bool met = program.silent == 0 && !program.frames.empty() &&
                     percentile(program.frames, 99) - attack <= 64 &&
                     program.frames.back() <= (alone.frames.empty() ? 0 : alone.frames.back());
    row("built-in, through the program", program,
        std::string("≤ attack + 64 at p99, never later than standalone: ") +
            (met ? "met" : "MISSED"));
    row("standalone fluidsynth", alone, "peer");
}

int benchJack(TimedApplication& app, int notes) {
    JackSender sender(kSenderName, false);
    JackReceiver receiver;
    if (jack_connect(sender.client(), sender.outName().c_str(), receiver.portName(1).c_str()) != 0)
        throw Error("cannot connect the sender to the receiver");
    const Jalv jalv = Jalv::fromEnvironment();
    if (jalv.present() && (jack_connect(sender.client(), sender.outName().c_str(),
                                        (jalv.client + ":midiin").c_str()) != 0 ||
                           jack_connect(sender.client(), (jalv.client + ":midiout").c_str(),
                                        receiver.portName(2).c_str()) != 0))
        throw Error("cannot connect jalv between the sender and the receiver");

    QTemporaryDir programFolder; // no option file, so no tip window
    {
        const std::set<int> benchThreads = ownThreads();
        const ProgramCpu cpu(benchThreads);
        auto catalog = live::DeviceCatalog::standard();
        shell::Form1 form(
            *catalog, shell::TipPlaces{programFolder.path(), programFolder.filePath("tips.ini")});
        form.startUp();
        choose(form, "Combo2", sender.outName());
        choose(form, "Combo1", receiver.portName(0));
        if (form.MIDIInput1.State() < 2 || form.MIDIOutput1.State() < 1)
            throw Error("the window did not open the sender and the receiver");
        runFor(2000); // connections settle, the synthesizer's engine is made
        const Rest restOnPort = measureRest(benchThreads, jalv);
        const CpuShare idle{median(restOnPort.program.total), median(restOnPort.jalv.total)};

        std::vector<JackRun> runs;
        runs.push_back(playThrough("idle", sender, receiver, notes, app, cpu, jalv));
        runs.push_back(playThrough("idle, 1,000 notes/s", sender, receiver, notes, app, cpu, jalv,
                                   kFastNotesPerSecond));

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
        runs.push_back(playThrough("busy", sender, receiver, notes, app, cpu, jalv));
        busy.stop();

        printJackHeader(receiver.period(), receiver.sampleRate());
        for (const JackRun& run : runs)
            printJackRun(run, receiver.period(), receiver.sampleRate(), jalv.present());
        std::printf("\nAn offset kept is a strike received at the very frame it was sent at; "
                    "added frames are the path's percentile minus the direct path's.\n");
        printCpuAndMemory(idle, runs[1], jalv);

        // At rest with the synthesizer chosen: the JACK thread renders it
        // while it sounds; what rendering costs at rest is counted apart, from
        // an engine rendered alone as long after as long a wait.
        choose(form, "Combo1", live::SynthBackend::synthesizerName);
        runFor(3000);
        const Rest restOnSynth = measureRest(benchThreads, jalv);
        const double atRest = synthRenderShare(receiver.period(), receiver.sampleRate(), 3, false);
        const double awake = synthRenderShare(receiver.period(), receiver.sampleRate(), 0, true);
        printRest("on a port", restOnPort, jalv.present(), 0);
        printRest("the built-in synthesizer", restOnSynth, jalv.present(), atRest);
        std::printf("\nA thread marked realtime runs with realtime scheduling (JACK's process "
                    "thread on a realtime server). CPU time is the scheduler's own count "
                    "(schedstat, nanoseconds). The synthesizer's rendering at rest is what an "
                    "engine like the program's costs rendered alone at this period through the "
                    "JACK client's call, 3 s after its last note; rendering silence while awake "
                    "would cost %s %% of a core.\n",
                    fixed(awake, 3).c_str());
        printWindowThread(runs);
        std::printf("\nWhile busy, %d presets were chosen; the choice took %s ms (median / "
                    "max).\n",
                    preset, medianAndMax(handlerMs).c_str());
    }
    printSynthEngine(sender.client());
    benchSound(sender);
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
