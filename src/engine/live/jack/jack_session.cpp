#include "engine/live/jack/jack_session.h"

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/thread.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include "core/error.h"
#include "core/guard.h"
#include "core/steady_ms.h"
#include "engine/live/jack/jack_quiet.h"
#include "engine/live/own_ports.h"
#include "engine/live/realtime_priority.h"

namespace corvala::live {

namespace {

// Set while this thread runs the process callback.
thread_local JackSession* tlsProcessing = nullptr;

// Microseconds on the clock of steadyMs().
int64_t steadyUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                 steadyInstant(0))
        .count();
}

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
    void send(const uint8_t* bytes, size_t length) override { session_.send(bytes, length); }
    bool sendsFromAnyThread() const override { return true; }
    bool sendAt(std::chrono::steady_clock::time_point at, const uint8_t* bytes,
                size_t length) override {
        return session_.sendAt(at, bytes, length);
    }
    void clearTimed() override { session_.clearTimed(); }

  private:
    JackSession& session_;
    std::function<void()> close_;
};

} // namespace

JackSession::JackSession() {
    forbidJackServerStart();
    watcher_ = std::thread([this] { watch(); });
}

JackSession::~JackSession() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    watcher_.join();
    closeClient();
}

void JackSession::watch() {
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, std::chrono::seconds(1), [this] { return stopping_; })) {
        if (client_ && gone_.load()) closeClient();
        if (lostClient_ && !client()) continue;
        if (client_ && !pending_.empty()) restoreConnections();
    }
}

bool JackSession::serverAnswers() {
    std::lock_guard lock(mutex_);
    return client() != nullptr;
}

void JackSession::closeClient() {
    if (!client_) return;
    // An activated client whose server shut down is let go unclosed: closing
    // it crashes JACK's library. Its memory is lost once per server restart.
    if (gone_.load()) {
        lostClient_ = true;
    } else {
        QuietJack quiet;
        jack_client_close(client_);
    }
    client_ = nullptr;
    in_ = out_ = nullptr;
    audio_ = {};
}

jack_client_t* JackSession::client() {
    if (client_ && gone_.load()) closeClient();
    if (!client_) {
        QuietJack quiet;
        gone_.store(false);
        client_ = jack_client_open(ownClientPrefix, JackNoStartServer, nullptr);
        if (!client_) return nullptr;
        // What was sent while no server ran is stale; nothing reads these now.
        MidiMailbox::Item stale;
        while (mailbox_.pop(stale) || synthMailbox_.pop(stale) || timedMailbox_.pop(stale)) {
        }
        backlogSize_ = 0;
        timedCount_ = 0;
        jack_on_shutdown(client_, &JackSession::serverGone, this);
        in_ = jack_port_register(client_, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        out_ = jack_port_register(client_, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        jack_set_process_callback(client_, &JackSession::process, this);
        clockOffsetUs_ = steadyUs() - static_cast<int64_t>(jack_get_time());
        // A synthesizer kept through a restart has its outputs before the
        // process callback first runs.
        const bool synth = synth_.load() != nullptr;
        if (!in_ || !out_ || (synth && !registerSynthPorts()) || jack_activate(client_) != 0) {
            closeClient();
            return nullptr;
        }
        noteJackRealtimePriority(jack_client_real_time_priority(client_));
        if (synth) connectSynthToPlayback();
        if (lostClient_) {
            lostClient_ = false;
            pending_ = connections_;
            restoreConnections();
            logLine("JACK: the server is back; Corvala's ports and connections are restored");
        }
    }
    return client_;
}

// Connections to ports that are not there yet stay pending until they are.
void JackSession::restoreConnections() {
    std::erase_if(pending_, [this](const Connection& c) {
        const int result = jack_connect(client_, c.first.c_str(), c.second.c_str());
        return result == 0 || result == EEXIST;
    });
}

void JackSession::serverGone(void* self) {
    static_cast<JackSession*>(self)->gone_.store(true);
    logLine("JACK: the server went away; Corvala's ports come back when it does");
}

std::vector<DeviceInfo> JackSession::midiPorts(bool sources) {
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
    std::erase(pending_, Connection{from, to});
    if (client_ && !gone_.load()) jack_disconnect(client_, from.c_str(), to.c_str());
}

std::unique_ptr<InputConnection> JackSession::openInput(const std::string& source,
                                                        InputCallback callback) {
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

// Once the client is active.
void JackSession::connectSynthToPlayback() {
    const char** playback = jack_get_ports(client_, nullptr, JACK_DEFAULT_AUDIO_TYPE,
                                           JackPortIsInput | JackPortIsPhysical);
    for (int c = 0; c < 2 && playback && playback[c]; ++c)
        jack_connect(client_, jack_port_name(audio_[c]), playback[c]);
    jack_free(playback);
}

void JackSession::attachSynth(JackAudioSource* synth) {
    std::lock_guard lock(mutex_);
    if (!synth) {
        synth_.store(nullptr);
        waitOutsideCallback();
        return;
    }
    if (!client() || !registerSynthPorts())
        throw Error("built-in synthesizer: no JACK audio outputs");
    connectSynthToPlayback();
    synth_.store(synth);
}

void JackSession::sendToSynth(const uint8_t* bytes, size_t length) {
    if (length == 0) return;
    if (tlsProcessing == this && synthEventCount_ < kSynthEvents) {
        TimedItem& e = synthEvents_[synthEventCount_++];
        e.offset = cycleOffset_;
        e.item.length = static_cast<uint8_t>(std::min<size_t>(length, 3));
        std::copy(bytes, bytes + e.item.length, e.item.bytes.begin());
        return;
    }
    if (!synthMailbox_.push(bytes, length)) lost_.fetch_add(1, std::memory_order_relaxed);
}

void JackSession::send(const uint8_t* bytes, size_t length) {
    if (tlsProcessing == this) {
        write(cycleOffset_, bytes, length);
        return;
    }
    if (!mailbox_.push(bytes, length)) lost_.fetch_add(1, std::memory_order_relaxed);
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

bool JackSession::sendAt(std::chrono::steady_clock::time_point at, const uint8_t* bytes,
                         size_t length) {
    const int64_t us =
        std::chrono::duration_cast<std::chrono::microseconds>(at - steadyInstant(0)).count();
    return timedMailbox_.push(bytes, length, us, timedGeneration_.load());
}

void JackSession::clearTimed() {
    std::lock_guard lock(mutex_);
    timedGeneration_.fetch_add(1);
    // The process thread sees the new round at its next cycle's start.
    waitForCycles();
}

// The heap of timed sends holds the soonest first, in sending order at one
// frame.
bool JackSession::later(const Timed& a, const Timed& b) {
    const auto d = static_cast<int32_t>(a.frame - b.frame);
    return d != 0 ? d > 0 : a.order > b.order;
}

void JackSession::takeTimed() {
    const uint32_t generation = timedGeneration_.load();
    if (generation != seenGeneration_) {
        timedCount_ = 0;
        seenGeneration_ = generation;
    }
    MidiMailbox::Item item;
    while (timedCount_ < kTimed && timedMailbox_.pop(item)) {
        if (item.generation != generation) continue;
        const auto jackUs = static_cast<jack_time_t>(item.atUs - clockOffsetUs_);
        timed_[timedCount_++] = {jack_time_to_frames(client_, jackUs), timedOrder_++, item};
        std::push_heap(timed_.begin(), timed_.begin() + static_cast<long>(timedCount_), later);
    }
}

void JackSession::writeTimedBefore(uint32_t end) {
    while (timedCount_ > 0) {
        const Timed& next = timed_[0];
        const auto offset = static_cast<int32_t>(next.frame - cycleFirst_);
        if (offset >= static_cast<int32_t>(end)) return;
        write(static_cast<uint32_t>(std::max(offset, 0)), next.item.bytes.data(), next.item.length);
        std::pop_heap(timed_.begin(), timed_.begin() + static_cast<long>(timedCount_), later);
        --timedCount_;
    }
}

void JackSession::write(uint32_t offset, const uint8_t* bytes, size_t length) {
    // A cycle's events go out in frame order.
    offset = std::max(offset, lastOffset_);
    if (!blocked_ && jack_midi_event_write(cycleOut_, offset, bytes, length) == 0) {
        lastOffset_ = offset;
        return;
    }
    // The buffer is full: this and everything after it waits, in order.
    blocked_ = true;
    if (backlogSize_ == kBacklog) {
        lost_.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    MidiMailbox::Item& item = backlog_[(backlogHead_ + backlogSize_++) % kBacklog];
    item.length = static_cast<uint8_t>(length);
    for (size_t i = 0; i < length && i < 3; ++i)
        item.bytes[i] = bytes[i];
}

// Process thread: what other threads sent first, then this cycle's messages,
// each before the frames from its own on.
void JackSession::renderSynth(uint32_t frames) {
    JackAudioSource* synth = synth_.load();
    if (!synth) {
        synthEventCount_ = 0;
        return;
    }
    auto* left = static_cast<float*>(jack_port_get_buffer(audio_[0], frames));
    auto* right = static_cast<float*>(jack_port_get_buffer(audio_[1], frames));
    MidiMailbox::Item item;
    while (synthMailbox_.pop(item))
        synth->play(item.bytes.data(), item.length);
    uint32_t done = 0;
    for (size_t i = 0; i < synthEventCount_; ++i) {
        const TimedItem& e = synthEvents_[i];
        const uint32_t at = std::min(e.offset, frames);
        if (at > done) {
            synth->render(at - done, left + done, right + done);
            done = at;
        }
        synth->play(e.item.bytes.data(), e.item.length);
    }
    synthEventCount_ = 0;
    if (done < frames) synth->render(frames - done, left + done, right + done);
}

int JackSession::process(uint32_t frames, void* self) {
    auto& s = *static_cast<JackSession*>(self);
    s.inCallback_.store(true);
    s.cycleOut_ = jack_port_get_buffer(s.out_, frames);
    jack_midi_clear_buffer(s.cycleOut_);
    s.blocked_ = false;
    s.cycleOffset_ = 0;
    s.lastOffset_ = 0;
    s.cycleFirst_ = jack_last_frame_time(s.client_);
    // What waited from earlier cycles goes first, in order.
    while (s.backlogSize_ > 0) {
        const MidiMailbox::Item& item = s.backlog_[s.backlogHead_];
        if (jack_midi_event_write(s.cycleOut_, 0, item.bytes.data(), item.length) != 0) {
            s.blocked_ = true;
            break;
        }
        s.backlogHead_ = (s.backlogHead_ + 1) % kBacklog;
        --s.backlogSize_;
    }
    MidiMailbox::Item item;
    while (!s.blocked_ && s.mailbox_.pop(item))
        s.write(0, item.bytes.data(), item.length);
    s.takeTimed();

    if (const InputCallback* sink = s.sink_.load()) {
        tlsProcessing = &s;
        void* in = jack_port_get_buffer(s.in_, frames);
        const uint32_t count = jack_midi_get_event_count(in);
        for (uint32_t i = 0; i < count; ++i) {
            jack_midi_event_t e;
            if (jack_midi_event_get(&e, in, i) != 0) continue;
            s.writeTimedBefore(e.time + 1);
            s.cycleOffset_ = e.time;
            const int64_t us =
                static_cast<int64_t>(jack_frames_to_time(s.client_, s.cycleFirst_ + e.time)) +
                s.clockOffsetUs_;
            (*sink)(e.buffer, e.size, us / 1000);
        }
        tlsProcessing = nullptr;
    }
    s.writeTimedBefore(frames);
    s.renderSynth(frames);
    s.inCallback_.store(false, std::memory_order_release);
    s.cycles_.fetch_add(1, std::memory_order_release);
    return 0;
}

} // namespace corvala::live
