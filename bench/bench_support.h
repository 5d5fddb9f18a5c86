// What the benchmark programs share: running the Qt event loop for a while,
// choosing a device in the main window as a user would, and a JACK client
// that sends a planned list of MIDI messages at known frames.
//
// Header-only, since every bench/*.cpp builds into a program of its own.
#pragma once

#include <QEventLoop>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <string>
#include <utility>
#include <vector>

#include "app/shell/form1.h"
#include "core/error.h"

namespace corvala::bench {

inline std::string fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Main thread: runs the event loop (blocking, not spinning) until done() or
// the timeout.
inline void runUntil(const std::function<bool()>& done, int timeoutMs) {
    QEventLoop loop;
    QTimer poll, timeout;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    // A timer of its own, gone on return: a single shot would stay queued
    // until it fires, and a benchmark that measures memory counts it.
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    timeout.start(timeoutMs);
    poll.start(10);
    if (!done()) loop.exec();
}

// Main thread: runs the event loop for `ms` milliseconds.
inline void runFor(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    runUntil([&] { return std::chrono::steady_clock::now() >= end; }, ms + 100);
}

inline shell::DropDownList* dropDownList(shell::Form1& form, const char* name) {
    auto* combo = form.control<shell::DropDownList>(name);
    if (!combo) throw Error(std::string("the window has no ") + name);
    return combo;
}

// Main thread: selects the list row that shows `device`, as a user would.
inline void choose(shell::Form1& form, const char* combo, const std::string& device) {
    shell::DropDownList* list = dropDownList(form, combo);
    const int row = list->findText(QString::fromStdString(device));
    if (row < 0) throw Error(std::string(combo) + " does not list " + device);
    list->setListIndex(row);
}

inline jack_client_t* openJackClient(const char* name) {
    jack_client_t* client = jack_client_open(name, JackNoStartServer, nullptr);
    if (!client) throw Error("no JACK server answers");
    return client;
}

inline jack_port_t* registerMidiPort(jack_client_t* client, const char* name, unsigned long flags) {
    jack_port_t* port = jack_port_register(client, name, JACK_DEFAULT_MIDI_TYPE, flags, 0);
    if (!port) throw Error(std::string("cannot register the JACK port ") + name);
    return port;
}

// Frames from a to b on JACK's wrapping 32-bit frame clock.
inline int64_t framesBetween(jack_nframes_t a, jack_nframes_t b) {
    return static_cast<int32_t>(b - a);
}

struct PlannedMessage {
    jack_nframes_t offset = 0; // frames after the first period of the run
    std::array<uint8_t, 3> bytes{};
};

// A JACK client that plays a planned list of three-byte messages from its
// port "out", each in the period that holds its frame. For each message it
// notes the frame at which it went out, the first frame of that period, and
// its time on the steady clock: the clock's reading when the period began
// processing plus the frames before the message. It counts the xruns.
class JackSender {
  public:
    // With `returnPort`, the client also has an input "in" for what the
    // window sends on; nothing reads it.
    JackSender(const char* name, bool returnPort) : client_(openJackClient(name)) {
        out_ = registerMidiPort(client_, "out", JackPortIsOutput);
        if (returnPort) in_ = registerMidiPort(client_, "in", JackPortIsInput);
        if (jack_set_process_callback(client_, &JackSender::process, this) != 0 ||
            jack_set_xrun_callback(client_, &JackSender::xrun, this) != 0 ||
            jack_activate(client_) != 0)
            throw Error(std::string("cannot start the JACK client ") + name);
    }
    ~JackSender() { jack_client_close(client_); }
    JackSender(const JackSender&) = delete;
    JackSender& operator=(const JackSender&) = delete;

    std::string outName() const { return jack_port_name(out_); }
    std::string inName() const { return in_ ? jack_port_name(in_) : ""; }
    jack_client_t* client() const { return client_; }
    jack_nframes_t sampleRate() const { return jack_get_sample_rate(client_); }
    int xruns() const { return xruns_.load(); }

    // Main thread, while no run is going: the plan starts in the next period.
    void start(std::vector<PlannedMessage> plan) {
        plan_ = std::move(plan);
        sentAt_.assign(plan_.size(), 0);
        sentPeriod_.assign(plan_.size(), 0);
        sentMs_.assign(plan_.size(), 0);
        sentXruns_.assign(plan_.size(), 0);
        next_ = 0;
        started_ = false;
        done_.store(false);
        armed_.store(true, std::memory_order_release);
    }
    bool done() const { return done_.load(std::memory_order_acquire); }
    // Valid once done().
    const std::vector<PlannedMessage>& plan() const { return plan_; }
    const std::vector<jack_nframes_t>& sentAt() const { return sentAt_; }
    const std::vector<jack_nframes_t>& sentPeriod() const { return sentPeriod_; }
    const std::vector<double>& sentMs() const { return sentMs_; }
    // The xruns reported before each message went out.
    const std::vector<int>& sentXruns() const { return sentXruns_; }

  private:
    static int process(jack_nframes_t frames, void* self) {
        static_cast<JackSender*>(self)->play(frames);
        return 0;
    }
    static int xrun(void* self) {
        ++static_cast<JackSender*>(self)->xruns_;
        return 0;
    }
    // JACK's process thread.
    void play(jack_nframes_t frames) {
        void* buffer = jack_port_get_buffer(out_, frames);
        jack_midi_clear_buffer(buffer);
        if (!armed_.load(std::memory_order_acquire) || done()) return;
        const double nowMs = std::chrono::duration<double, std::milli>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count();
        const jack_nframes_t now = jack_last_frame_time(client_);
        const jack_nframes_t rate = jack_get_sample_rate(client_);
        if (!started_) {
            base_ = now + frames;
            started_ = true;
        }
        while (next_ < plan_.size()) {
            const int64_t at = framesBetween(now, base_ + plan_[next_].offset);
            if (at >= frames) break;
            const auto offset = static_cast<jack_nframes_t>(std::max<int64_t>(at, 0));
            if (jack_midi_event_write(buffer, offset, plan_[next_].bytes.data(), 3) != 0) break;
            sentAt_[next_] = now + offset;
            sentPeriod_[next_] = now;
            sentMs_[next_] = nowMs + 1000.0 * offset / rate;
            sentXruns_[next_] = xruns_.load(std::memory_order_relaxed);
            ++next_;
        }
        if (next_ == plan_.size()) {
            armed_.store(false, std::memory_order_relaxed);
            done_.store(true, std::memory_order_release);
        }
    }

    jack_client_t* client_;
    jack_port_t* out_ = nullptr;
    jack_port_t* in_ = nullptr;
    std::vector<PlannedMessage> plan_;
    std::vector<jack_nframes_t> sentAt_, sentPeriod_;
    std::vector<double> sentMs_;
    std::vector<int> sentXruns_;
    size_t next_ = 0;
    bool started_ = false;
    jack_nframes_t base_ = 0;
    std::atomic<bool> armed_{false}, done_{false};
    std::atomic<int> xruns_{0};
};

} // namespace corvala::bench
