#include "engine/live/jack/jack_session.h"

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/thread.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "core/error.h"
#include "core/guard.h"
#include "core/steady_ms.h"
#include "core/thread_name.h"
#include "engine/live/jack/cycle_times.h"
#include "engine/live/jack/jack_clock_offset.h"
#include "engine/live/jack/jack_quiet.h"
#include "engine/live/own_ports.h"
#include "engine/live/realtime_priority.h"

namespace corvala::live {

namespace {

// The session whose process callback this thread is in.
thread_local const JackSession* tlsProcessing = nullptr;

// A JACK MIDI port's buffer for one cycle.
class JackMidiBuffer : public MidiBuffer {
  public:
    explicit JackMidiBuffer(void* buffer) : buffer_(buffer) {}
    uint32_t count() const override { return jack_midi_get_event_count(buffer_); }
    bool read(uint32_t i, MidiEvent& event) const override {
        jack_midi_event_t e;
        if (jack_midi_event_get(&e, buffer_, i) != 0) return false;
        event = {e.time, e.buffer, e.size};
        return true;
    }
    bool write(uint32_t offset, const uint8_t* bytes, size_t length) override {
        return jack_midi_event_write(buffer_, offset, bytes, length) == 0;
    }
    size_t maxEventSize() const override { return jack_midi_max_event_size(buffer_); }

  private:
    void* buffer_;
};

// The client's frame clock against steadyMs()'s, as JACK gives it for the
// cycle being processed. Process thread.
class JackClock : public CycleClock {
  public:
    JackClock(jack_client_t* client, uint32_t frames, int64_t offsetUs, uint32_t frameClock)
        : offsetUs_(offsetUs), frameClock_(frameClock) {
        times_.frames = frames;
        times_.frameRate = jack_get_sample_rate(client);
        float periodUs = 0;
        jack_get_cycle_times(client, &times_.frame, &times_.startUs, &times_.nextUs, &periodUs);
    }
    uint32_t first() const { return times_.frame; }
    uint32_t frameAt(int64_t us) const override {
        return times_.frameAt(static_cast<uint64_t>(us - offsetUs_));
    }
    int64_t steadyUsAt(uint32_t frame) const override {
        return static_cast<int64_t>(times_.usAt(frame)) + offsetUs_;
    }
    uint32_t frameRate() const override { return times_.frameRate; }
    uint32_t frameClock() const override { return frameClock_; }

  private:
    CycleTimes times_;
    int64_t offsetUs_;
    uint32_t frameClock_;
};

class JackInput : public InputConnection {
  public:
    JackInput(InputCallback callback, std::function<void()> close)
        : callback_(std::move(callback)), close_(std::move(close)) {}
    ~JackInput() override { close_(); }
    const InputCallback& callback() const { return callback_; }

  private:
    InputCallback callback_;
    std::function<void()> close_;
};

class JackOutput : public OutputConnection {
  public:
    JackOutput(JackSession& session, std::function<void()> close)
        : session_(session), close_(std::move(close)) {}
    ~JackOutput() override {
        // The releases sent at close reach the port before it disconnects.
        session_.flush();
        close_();
    }
    void post(const uint8_t* bytes, size_t length, Clock::time_point when) override {
        session_.post(bytes, length, steadyUsOf(when));
    }
    void dropQueued() override { session_.clearTimed(); }
    void flush() override { session_.flush(); }

  private:
    JackSession& session_;
    std::function<void()> close_;
};

} // namespace

// A client's callbacks reach the session through its link. Cutting it
// (current off, then waiting until no callback is inside) keeps a client that
// was let go unclosed from touching the session again; the link is let go
// with it.
struct JackSession::Link {
    explicit Link(JackSession& s) : session(s) {}
    JackSession& session;
    std::atomic<bool> current{true};
    std::atomic<int> inside{0};

    // JACK's threads, no lock: while one lives, the session is there.
    class Entry {
      public:
        explicit Entry(void* link) : link_(*static_cast<Link*>(link)) {
            link_.inside.fetch_add(1);
            open_ = link_.current.load();
        }
        ~Entry() { link_.inside.fetch_sub(1, std::memory_order_release); }
        Entry(const Entry&) = delete;
        Entry& operator=(const Entry&) = delete;
        // Null once the link is cut.
        JackSession* session() const { return open_ ? &link_.session : nullptr; }

      private:
        Link& link_;
        bool open_ = false;
    };
    // Not JACK's threads. Both sides seq_cst: a callback that entered before
    // the cut is waited for; one that enters after it sees it.
    void cut() {
        current.store(false);
        while (inside.load() != 0)
            std::this_thread::yield();
    }
};

// What the watcher thread and the session share: the watcher may outlive a
// session that gave up waiting for it.
struct JackSession::WatcherLife {
    std::mutex mutex; // held by the watcher from an open's return until published
    std::condition_variable ended;
    bool abandoned = false;
    bool finished = false;
};

JackSession::JackSession(Opener open) : life_(std::make_shared<WatcherLife>()) {
    forbidJackServerStart();
    if (!open) open = [] { return jack_client_open(ownClientPrefix, JackNoStartServer, nullptr); };
    // The thread keeps its own copies: a watcher left inside an open uses
    // nothing of the session when it comes out.
    watcher_ = std::thread([this, life = life_, open = std::move(open)] {
        nameThisThread("corvala-watcher");
        watch(*life, open);
        std::lock_guard lock(life->mutex);
        life->finished = true;
        life->ended.notify_all();
    });
}

JackSession::~JackSession() {
    {
        std::lock_guard lock(newsMutex_);
        stopping_ = true;
    }
    newsCame_.notify_all();
    {
        std::unique_lock lock(life_->mutex);
        if (life_->ended.wait_for(lock, kOpenWait, [this] { return life_->finished; })) {
            lock.unlock();
            watcher_.join();
        } else {
            // Inside JACK's library for good, it seems: whatever it opens
            // there is never used, and the program quits without it.
            life_->abandoned = true;
            watcher_.detach();
            logLine("JACK: the server does not answer a client being opened; Corvala quits "
                    "without waiting for it");
        }
    }
    std::lock_guard lock(mutex_);
    closeClient();
}

void JackSession::watchChanges(std::function<void()> changed) {
    std::lock_guard lock(mutex_);
    changed_ = std::move(changed);
}

void JackSession::watch(WatcherLife& life, const Opener& open) {
    for (;;) {
        {
            std::unique_lock lock(newsMutex_);
            const auto woken = [this] { return newsPending_ || wantOpen_ || stopping_; };
            // With a client, the server's notifications wake the watcher;
            // without one there is no event to wait for: a try each second.
            if (clientAlive_.load())
                newsCame_.wait(lock, woken);
            else
                newsCame_.wait_for(lock, std::chrono::seconds(1), woken);
            if (stopping_) return;
            newsPending_ = false;
            wantOpen_ = false;
        }
        if (!openClient(life, open)) return;
        std::lock_guard lock(mutex_);
        if (client()) followServer();
    }
}

bool JackSession::openClient(WatcherLife& life, const Opener& open) {
    bool needed = false;
    {
        std::lock_guard lock(mutex_);
        if (client_ && gone_.load()) closeClient();
        needed = !client_;
    }
    if (needed) {
        std::unique_lock news(newsMutex_);
        const int64_t since = steadyMs() - goneAtMs_.load();
        if (since < kAfterGone.count())
            newsCame_.wait_for(news, std::chrono::milliseconds(kAfterGone.count() - since),
                               [this] { return stopping_; });
        needed = !stopping_;
        opening_ = needed;
    }
    if (needed) {
        jack_client_t* fresh = nullptr;
        {
            QuietJack quiet;
            fresh = open();
        }
        std::lock_guard lifeLock(life.mutex);
        if (life.abandoned) return false;
        std::lock_guard lock(mutex_);
        // A server that came (or came back) brings its ports into the lists.
        if (fresh && publish(fresh) && changed_) changed_();
    }
    {
        std::lock_guard lock(newsMutex_);
        opening_ = openStuck_ = false;
        ++tries_;
    }
    tried_.notify_all();
    return true;
}

void JackSession::awaitClient() {
    if (clientAlive_.load()) return;
    std::unique_lock lock(newsMutex_);
    // The watcher publishes a client before it counts its try.
    if (clientAlive_.load() || openStuck_ || stopping_) return;
    // An open already under way may have begun before the server came: the
    // one after it counts.
    const uint64_t enough = tries_ + (opening_ ? 2 : 1);
    wantOpen_ = true;
    newsCame_.notify_one();
    if (!tried_.wait_for(lock, kOpenWait, [&] { return tries_ >= enough || stopping_; }))
        openStuck_ = true;
}

std::string jackServerName() {
    const char* name = std::getenv("JACK_DEFAULT_SERVER");
    return name && name[0] ? name : "default";
}

void JackSession::news(bool listsChanged) {
    {
        std::lock_guard lock(newsMutex_);
        newsPending_ = true;
    }
    newsCame_.notify_one();
    // changed_ is set before the first client, so before any notification.
    if (listsChanged && changed_) changed_();
}

void JackSession::portRegistered(uint32_t, int, void* link) {
    const Link::Entry entry(link);
    if (JackSession* s = entry.session()) s->news(true);
}

void JackSession::clientRegistered(const char*, int, void* link) {
    const Link::Entry entry(link);
    if (JackSession* s = entry.session()) s->news(true);
}

bool JackSession::serverAnswers() {
    awaitClient();
    std::lock_guard lock(mutex_);
    return client() != nullptr;
}

void JackSession::closeClient() {
    if (!client_) return;
    // An activated client whose server shut down is let go unclosed: closing
    // it crashes JACK's library. Its memory is lost once per server restart.
    if (gone_.load()) {
        lostClient_ = true;
        link_->cut();
        (void)link_.release(); // let go with its client
    } else {
        QuietJack quiet;
        jack_client_close(client_);
        link_.reset();
    }
    client_ = nullptr;
    clientAlive_.store(false);
    in_ = out_ = nullptr;
    audio_ = {};
}

jack_client_t* JackSession::client() {
    return client_ && !gone_.load() ? client_ : nullptr;
}

bool JackSession::publish(jack_client_t* fresh) {
    QuietJack quiet;
    client_ = fresh;
    link_ = std::make_unique<Link>(*this);
    gone_.store(false);
    // What was sent while no server ran is stale; nothing reads these now.
    cycle_.reset();
    synth_.reset();
    Link* link = link_.get();
    jack_on_shutdown(client_, &JackSession::serverGone, link);
    jack_set_port_registration_callback(client_, &JackSession::portRegistered, link);
    jack_set_client_registration_callback(client_, &JackSession::clientRegistered, link);
    in_ = jack_port_register(client_, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    out_ = jack_port_register(client_, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    jack_set_process_callback(client_, &JackSession::process, link);
    clockOffsetUs_ = steadyAheadOfJackUs() - std::chrono::duration_cast<std::chrono::microseconds>(
                                                 steadyInstant(0).time_since_epoch())
                                                 .count();
    // The new client's frames count afresh.
    ++frameClock_;
    // A synthesizer kept through a restart, or offered while no server
    // answered, has its outputs before the process callback first runs.
    const bool synth = synth_.attached() || offered_;
    if (!in_ || !out_ || (synth && !registerSynthPorts()) || jack_activate(client_) != 0) {
        closeClient();
        return false;
    }
    clientAlive_.store(true);
    noteJackRealtimePriority(jack_client_real_time_priority(client_));
    takeOfferedSynth();
    followServer();
    if (lostClient_) {
        lostClient_ = false;
        logLine("JACK: the server is back; Corvala's ports and connections are restored");
    }
    return true;
}

// Connections to ports that are not there (yet, or again) wait until they
// are: each news of the server brings a look.
void JackSession::followServer() {
    for (const auto& [from, to] : connections_) {
        jack_port_t* port = jack_port_by_name(client_, from.c_str());
        if (!port || !jack_port_by_name(client_, to.c_str())) continue;
        if (!jack_port_connected_to(port, to.c_str()))
            jack_connect(client_, from.c_str(), to.c_str());
    }
    if (synth_.attached()) connectSynthToPlayback();
}

void JackSession::takeOfferedSynth() {
    if (!offered_ || !registerSynthPorts()) return;
    if (handOver_) handOver_();
    synth_.attach(offered_);
    offered_ = nullptr;
    handOver_ = nullptr;
    logLine("JACK: a server answers; the built-in synthesizer plays through it");
}

void JackSession::offerSynth(JackAudioSource* synth, std::function<void()> handOver) {
    std::lock_guard lock(mutex_);
    offered_ = synth;
    handOver_ = std::move(handOver);
}

void JackSession::serverGone(void* link) {
    const Link::Entry entry(link);
    if (!entry.session()) return;
    auto& s = *entry.session();
    s.goneAtMs_.store(steadyMs());
    s.gone_.store(true);
    s.clientAlive_.store(false);
    logLine("JACK: the server went away; Corvala's ports come back when it does");
    s.news(true);
}

std::vector<DeviceInfo> JackSession::midiPorts(bool sources) {
    awaitClient();
    std::lock_guard lock(mutex_);
    std::vector<DeviceInfo> found;
    jack_client_t* jack = client();
    if (!jack) return found;
    const char** names = jack_get_ports(jack, nullptr, JACK_DEFAULT_MIDI_TYPE,
                                        sources ? JackPortIsOutput : JackPortIsInput);
    for (const char** n = names; n && *n; ++n) {
        if (isOwnPort(*n)) continue;
        const jack_port_t* port = jack_port_by_name(jack, *n);
        const bool physical = port && (jack_port_flags(port) & JackPortIsPhysical);
        found.push_back({*n, physical ? DeviceKind::Hardware : DeviceKind::Software});
    }
    jack_free(names);
    return found;
}

bool JackSession::connect(const std::string& from, const std::string& to) {
    const int result = jack_connect(client_, from.c_str(), to.c_str());
    if (result != 0 && result != EEXIST) return false;
    connections_.emplace_back(from, to);
    return true;
}

void JackSession::disconnect(const std::string& from, const std::string& to) {
    std::erase(connections_, Connection{from, to});
    if (client_ && !gone_.load()) jack_disconnect(client_, from.c_str(), to.c_str());
}

std::unique_ptr<InputConnection> JackSession::openInput(const std::string& source,
                                                        InputCallback callback) {
    awaitClient();
    std::lock_guard lock(mutex_);
    const std::string what = "MIDI input \"" + (source.empty() ? "Corvala in" : source) + "\"";
    if (!client()) throw Error(what + " is not available");
    const std::string own = jack_port_name(in_);
    if (!source.empty() && !connect(source, own)) throw Error(what + " is not available");
    auto input = std::make_unique<JackInput>(std::move(callback), [this, source, own] {
        std::lock_guard lock(mutex_);
        setSink(nullptr);
        if (!source.empty()) disconnect(source, own);
    });
    setSink(&input->callback());
    return input;
}

std::unique_ptr<OutputConnection> JackSession::openOutput(const std::string& destination) {
    const std::string what =
        "MIDI output \"" + (destination.empty() ? "Corvala out" : destination) + "\"";
    awaitClient();
    std::lock_guard lock(mutex_);
    if (!client()) throw Error(what + " is not available");
    const std::string own = jack_port_name(out_);
    if (!destination.empty() && !connect(own, destination)) throw Error(what + " is not available");
    return std::make_unique<JackOutput>(*this, [this, destination, own] {
        std::lock_guard lock(mutex_);
        if (!destination.empty()) disconnect(own, destination);
    });
}

void JackSession::setSink(const InputCallback* sink) {
    sink_.store(sink);
    if (!sink) waitOutsideCallback();
}

void JackSession::waitOutsideCallback() {
    // The process thread marks itself before it looks (both seq_cst), so once
    // it is seen outside, it holds nothing it loaded before.
    while (inCallback_.load() && !gone_.load())
        std::this_thread::yield();
}

bool JackSession::registerSynthPorts() {
    if (audio_[0]) return true;
    const char* names[2] = {"synth_left", "synth_right"};
    for (int c = 0; c < 2; ++c)
        audio_[c] =
            jack_port_register(client_, names[c], JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    return audio_[0] && audio_[1];
}

// Once the client is active: each output without a connection goes to its
// playback port, when there is one (yet).
void JackSession::connectSynthToPlayback() {
    if (!audio_[0] || (jack_port_connected(audio_[0]) > 0 && jack_port_connected(audio_[1]) > 0))
        return;
    const char** playback = jack_get_ports(client_, nullptr, JACK_DEFAULT_AUDIO_TYPE,
                                           JackPortIsInput | JackPortIsPhysical);
    for (int c = 0; c < 2 && playback && playback[c]; ++c)
        if (jack_port_connected(audio_[c]) == 0)
            jack_connect(client_, jack_port_name(audio_[c]), playback[c]);
    jack_free(playback);
}

void JackSession::attachSynth(JackAudioSource* synth) {
    if (synth) awaitClient();
    std::lock_guard lock(mutex_);
    if (!synth) {
        offered_ = nullptr;
        handOver_ = nullptr;
        synth_.attach(nullptr);
        waitOutsideCallback();
        return;
    }
    if (!client() && (lostClient_ || client_)) {
        // The server went away: its outputs come with the client the
        // watcher opens again.
        synth_.attach(synth);
        waitOutsideCallback();
        return;
    }
    if (!client_) throw Error("built-in synthesizer: no JACK audio outputs");
    if (!registerSynthPorts()) {
        // A server that is shutting down refuses new ports before it says it
        // goes: if it says so soon, its outputs come with the next client.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (!gone_.load() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!gone_.load()) throw Error("built-in synthesizer: no JACK audio outputs");
        synth_.attach(synth);
        waitOutsideCallback();
        return;
    }
    connectSynthToPlayback();
    // Once this returns, the engine attached before is not rendered again.
    synth_.attach(synth);
    waitOutsideCallback();
}

bool JackSession::onProcessThread() const {
    return tlsProcessing == this;
}

void JackSession::postToSynth(const uint8_t* bytes, size_t length, int64_t atUs) {
    synth_.post(cycle_, bytes, length, atUs);
}

void JackSession::post(const uint8_t* bytes, size_t length, int64_t atUs) {
    cycle_.post(bytes, length, atUs);
}

void JackSession::flush() {
    std::lock_guard lock(mutex_);
    waitForCycles();
}

void JackSession::waitForCycles() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    const uint64_t start = cycles_.load();
    while (client_ && !gone_.load() && cycles_.load() < start + 2 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void JackSession::clearTimed() {
    std::lock_guard lock(mutex_);
    cycle_.clearTimed();
    // The process thread sees the new round at its next cycle's start.
    waitForCycles();
}

void JackSession::clearSynthTimed() {
    std::lock_guard lock(mutex_);
    synth_.clearTimed();
    waitForCycles();
}

int JackSession::process(uint32_t frames, void* link) {
    const Link::Entry entry(link);
    if (!entry.session()) return 0;
    auto& s = *entry.session();
    s.inCallback_.store(true);
    tlsProcessing = &s;
    void* out = jack_port_get_buffer(s.out_, frames);
    jack_midi_clear_buffer(out);
    JackMidiBuffer outBuffer(out);
    const InputCallback* sink = s.sink_.load();
    const JackMidiBuffer inBuffer(sink ? jack_port_get_buffer(s.in_, frames) : nullptr);
    const JackClock clock(s.client_, frames, s.clockOffsetUs_, s.frameClock_);
    const jack_nframes_t first = clock.first();
    s.cycle_.run(frames, first, sink ? &inBuffer : nullptr, outBuffer, sink, clock);
    float* left = nullptr;
    float* right = nullptr;
    if (s.synth_.attached()) {
        left = static_cast<float*>(jack_port_get_buffer(s.audio_[0], frames));
        right = static_cast<float*>(jack_port_get_buffer(s.audio_[1], frames));
    }
    s.synth_.render(frames, first, clock, left, right);
    tlsProcessing = nullptr;
    s.inCallback_.store(false, std::memory_order_release);
    s.cycles_.fetch_add(1, std::memory_order_release);
    return 0;
}

} // namespace corvala::live
