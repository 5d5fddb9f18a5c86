#pragma once
// Another JACK program for tests, made with the JACK C API: one MIDI output
// "out" and one MIDI input "in". Needs a running JACK server. Its process
// callback takes no lock and allocates nothing: sends come in and what was
// written or read goes out through preallocated single-producer rings, which
// the test's thread drains into its lists.
#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/live/jack/jack_clock_offset.h"
#include "support/spsc_ring.h"

namespace corvala::testing {

class Peer {
  public:
    using Bytes = std::vector<uint8_t>;
    // A message with the absolute frame it was written or read at.
    struct Timed {
        Bytes bytes;
        uint32_t frame = 0;
        bool operator==(const Timed&) const = default;
    };

    // Two peers of one test take two names: PipeWire's JACK, unlike jackd,
    // lets two clients share one.
    explicit Peer(const char* name = "corvala_test_peer") {
        client_ = jack_client_open(name, JackNoStartServer, nullptr);
        if (!client_) return;
        registerOut();
        in_ = jack_port_register(client_, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        // As the program under test ties JACK's clock to the steady clock.
        clockOffsetUs_ = live::steadyAheadOfJackUs();
        jack_set_process_callback(client_, &Peer::process, this);
        jack_activate(client_);
    }
    ~Peer() {
        if (client_) jack_client_close(client_);
    }
    bool ok() const { return client_ && out_.load() && in_; }
    std::string name() const { return jack_get_client_name(client_); }
    std::string outName() const { return name() + ":out"; }
    std::string inName() const { return name() + ":in"; }

    // Neither holds the lock while JACK works: PipeWire's JACK waits for the
    // process callback, which takes it.
    void registerOut() {
        out_.store(jack_port_register(client_, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0));
    }
    // The process callback lets go of the port before it is unregistered.
    void unregisterOut() {
        jack_port_t* port = out_.exchange(nullptr);
        const uint64_t seen = cycles_.load();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (cycles_.load() < seen + 2 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        jack_port_unregister(client_, port);
    }
    // Sent in the next process cycle, at its start.
    void send(const Bytes& bytes) { sendAt(bytes, 0); }
    // Sent in the next process cycle, at this frame of it. One thread sends.
    void sendAt(const Bytes& bytes, uint32_t offset) {
        Event e;
        e.length = static_cast<uint8_t>(std::min(bytes.size(), e.bytes.size()));
        std::copy_n(bytes.begin(), e.length, e.bytes.begin());
        e.frame = offset;
        while (!pending_.push(e)) // full: the next cycles make room
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Sent at the frame of that steady-clock instant, found in the cycle
    // that holds it (the same cycle's clock a reader of the frame uses).
    // One thread sends.
    void sendAtInstant(const Bytes& bytes, std::chrono::steady_clock::time_point at) {
        Event e;
        e.length = static_cast<uint8_t>(std::min(bytes.size(), e.bytes.size()));
        std::copy_n(bytes.begin(), e.length, e.bytes.begin());
        e.jackUs = steadyUs(at) - clockOffsetUs_;
        while (!scheduled_.push(e))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The longest MIDI event the server's buffers carry, as the input's
    // buffer says; 0 before the first cycle.
    size_t maxEventSize() const { return maxEventSize_.load(); }
    std::vector<Bytes> received() const {
        std::vector<Bytes> out;
        for (const Timed& t : receivedTimed())
            out.push_back(t.bytes);
        return out;
    }
    std::vector<Timed> receivedTimed() const {
        std::lock_guard lock(drained_);
        drain(receivedRing_, received_);
        return received_;
    }
    std::vector<Timed> sentTimed() const {
        std::lock_guard lock(drained_);
        drain(sentRing_, sent_);
        return sent_;
    }
    uint32_t period() const { return jack_get_buffer_size(client_); }
    uint32_t sampleRate() const { return jack_get_sample_rate(client_); }
    // The ports connected to a port of any client.
    std::vector<std::string> connectionsOf(const std::string& port) const {
        std::vector<std::string> all;
        const jack_port_t* p = jack_port_by_name(client_, port.c_str());
        const char** names = p ? jack_port_get_all_connections(client_, p) : nullptr;
        for (const char** n = names; n && *n; ++n)
            all.push_back(*n);
        jack_free(names);
        return all;
    }
    bool connected(const std::string& from, const std::string& to) const {
        for (const auto& port : connectionsOf(from))
            if (port == to) return true;
        return false;
    }
    bool isPhysicalInput(const std::string& port) const {
        const jack_port_t* p = jack_port_by_name(client_, port.c_str());
        return p && (jack_port_flags(p) & JackPortIsPhysical) &&
               (jack_port_flags(p) & JackPortIsInput);
    }
    bool connect(const std::string& from, const std::string& to) {
        return jack_connect(client_, from.c_str(), to.c_str()) == 0;
    }
    // Connects every port matching a pattern (another test program may have
    // its own "Corvala in" too), as from it or to it; the number connected.
    int connectAll(const std::string& pattern, bool fromThem) {
        int connected = 0;
        const char** names = jack_get_ports(client_, pattern.c_str(), JACK_DEFAULT_MIDI_TYPE, 0);
        for (const char** n = names; n && *n; ++n)
            connected += fromThem ? connect(*n, inName()) : connect(outName(), *n);
        jack_free(names);
        return connected;
    }

    // Forgets what was sent and received so far.
    void forget() {
        std::lock_guard lock(drained_);
        drain(sentRing_, sent_);
        drain(receivedRing_, received_);
        sent_.clear();
        received_.clear();
    }

  private:
    struct Event {
        std::array<uint8_t, 16> bytes{};
        uint8_t length = 0;
        uint32_t frame = 0;
        int64_t jackUs = 0; // sendAtInstant's
        int big = -1;       // a longer message read: its slot in big_
        uint32_t bigLength = 0;
    };
    // Slots for the few long messages (SysEx) a test reads whole.
    struct BigSlot {
        std::array<uint8_t, 65536> bytes{};
        std::atomic<bool> used{false};
    };
    static constexpr size_t kEvents = 4096;
    using Ring = SpscRing<Event, kEvents>;
    static int64_t steadyUs(std::chrono::steady_clock::time_point t) {
        return std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
    }

    void drain(Ring& ring, std::vector<Timed>& into) const {
        for (Event e; ring.pop(e);) {
            if (e.big < 0) {
                into.push_back({Bytes(e.bytes.begin(), e.bytes.begin() + e.length), e.frame});
                continue;
            }
            BigSlot& slot = big_[static_cast<size_t>(e.big)];
            into.push_back({Bytes(slot.bytes.begin(), slot.bytes.begin() + e.bigLength), e.frame});
            slot.used.store(false, std::memory_order_release);
        }
    }

    // JACK's process thread: no lock, no allocation.
    static int process(jack_nframes_t frames, void* self) {
        auto& p = *static_cast<Peer*>(self);
        const jack_nframes_t first = jack_last_frame_time(p.client_);
        if (jack_port_t* port = p.out_.load()) {
            void* out = jack_port_get_buffer(port, frames);
            jack_midi_clear_buffer(out);
            for (Event e; p.pending_.pop(e);)
                if (jack_midi_event_write(out, e.frame, e.bytes.data(), e.length) == 0) {
                    e.frame += first;
                    p.sentRing_.push(e);
                }
            for (Event e; p.waitingCount_ < p.waiting_.size() && p.scheduled_.pop(e);)
                p.waiting_[p.waitingCount_++] = e;
            // Those due in this cycle go out at their frames; the rest wait.
            size_t kept = 0;
            for (size_t i = 0; i < p.waitingCount_; ++i) {
                Event e = p.waiting_[i];
                const jack_nframes_t at =
                    jack_time_to_frames(p.client_, static_cast<jack_time_t>(e.jackUs));
                const auto offset = static_cast<int32_t>(at - first);
                if (offset >= static_cast<int32_t>(frames)) {
                    p.waiting_[kept++] = e;
                    continue;
                }
                e.frame = offset < 0 ? 0 : static_cast<jack_nframes_t>(offset);
                if (jack_midi_event_write(out, e.frame, e.bytes.data(), e.length) == 0) {
                    e.frame += first;
                    p.sentRing_.push(e);
                }
            }
            p.waitingCount_ = kept;
        }
        void* in = jack_port_get_buffer(p.in_, frames);
        p.maxEventSize_.store(jack_midi_max_event_size(in));
        const jack_nframes_t n = jack_midi_get_event_count(in);
        for (jack_nframes_t i = 0; i < n; ++i) {
            jack_midi_event_t e;
            if (jack_midi_event_get(&e, in, i) != 0) continue;
            Event copy;
            copy.length = static_cast<uint8_t>(std::min(e.size, copy.bytes.size()));
            std::copy_n(e.buffer, copy.length, copy.bytes.begin());
            if (e.size > copy.bytes.size())
                for (size_t b = 0; b < p.big_.size(); ++b)
                    if (e.size <= p.big_[b].bytes.size() &&
                        !p.big_[b].used.load(std::memory_order_acquire)) {
                        std::copy_n(e.buffer, e.size, p.big_[b].bytes.begin());
                        p.big_[b].used.store(true, std::memory_order_relaxed);
                        copy.big = static_cast<int>(b);
                        copy.bigLength = static_cast<uint32_t>(e.size);
                        break;
                    }
            copy.frame = first + e.time;
            p.receivedRing_.push(copy);
        }
        p.cycles_.fetch_add(1);
        return 0;
    }

    jack_client_t* client_ = nullptr;
    std::atomic<jack_port_t*> out_{nullptr};
    jack_port_t* in_ = nullptr;
    std::atomic<uint64_t> cycles_{0};
    int64_t clockOffsetUs_ = 0;
    std::atomic<size_t> maxEventSize_{0};
    Ring pending_, scheduled_;
    // The process thread's: scheduled sends not due yet.
    std::array<Event, 256> waiting_{};
    size_t waitingCount_ = 0;
    mutable Ring sentRing_, receivedRing_;
    mutable std::array<BigSlot, 4> big_;
    // The test's threads only: what the rings brought so far.
    mutable std::mutex drained_;
    mutable std::vector<Timed> sent_, received_;
};

} // namespace corvala::testing
