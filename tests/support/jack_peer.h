#pragma once
// Another JACK program for tests, made with the JACK C API: one MIDI output
// "out" and one MIDI input "in". Needs a running JACK server.
#include <jack/jack.h>
#include <jack/midiport.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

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
        jack_set_process_callback(client_, &Peer::process, this);
        jack_activate(client_);
    }
    ~Peer() {
        if (client_) jack_client_close(client_);
    }
    bool ok() const { return client_ && out_ && in_; }
    std::string name() const { return jack_get_client_name(client_); }
    std::string outName() const { return name() + ":out"; }
    std::string inName() const { return name() + ":in"; }

    // Neither holds the lock while JACK works: PipeWire's JACK waits for the
    // process callback, which takes it.
    void registerOut() {
        jack_port_t* port =
            jack_port_register(client_, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        std::lock_guard lock(mutex_);
        out_ = port;
    }
    void unregisterOut() {
        jack_port_t* port = nullptr;
        {
            std::lock_guard lock(mutex_);
            std::swap(port, out_);
        }
        jack_port_unregister(client_, port);
    }
    // Sent in the next process cycle, at its start.
    void send(const Bytes& bytes) { sendAt(bytes, 0); }
    // Sent in the next process cycle, at this frame of it.
    void sendAt(const Bytes& bytes, uint32_t offset) {
        std::lock_guard lock(mutex_);
        pending_.push_back({bytes, offset});
    }
    std::vector<Bytes> received() const {
        std::lock_guard lock(mutex_);
        std::vector<Bytes> out;
        for (const Timed& t : received_)
            out.push_back(t.bytes);
        return out;
    }
    std::vector<Timed> receivedTimed() const {
        std::lock_guard lock(mutex_);
        return received_;
    }
    std::vector<Timed> sentTimed() const {
        std::lock_guard lock(mutex_);
        return sent_;
    }
    uint32_t period() const { return jack_get_buffer_size(client_); }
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
    // The longest MIDI event the server's buffers carry, as the input's
    // buffer says; 0 before the first cycle.
    size_t maxEventSize() const {
        std::lock_guard lock(mutex_);
        return maxEventSize_;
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
        std::lock_guard lock(mutex_);
        sent_.clear();
        received_.clear();
    }

  private:
    static int process(jack_nframes_t frames, void* self) {
        auto& p = *static_cast<Peer*>(self);
        std::lock_guard lock(p.mutex_);
        const jack_nframes_t first = jack_last_frame_time(p.client_);
        if (p.out_) {
            void* out = jack_port_get_buffer(p.out_, frames);
            jack_midi_clear_buffer(out);
            for (const Timed& t : p.pending_)
                if (jack_midi_event_write(out, t.frame, t.bytes.data(), t.bytes.size()) == 0)
                    p.sent_.push_back({t.bytes, first + t.frame});
            p.pending_.clear();
        }
        void* in = jack_port_get_buffer(p.in_, frames);
        p.maxEventSize_ = jack_midi_max_event_size(in);
        const jack_nframes_t n = jack_midi_get_event_count(in);
        for (jack_nframes_t i = 0; i < n; ++i) {
            jack_midi_event_t e;
            if (jack_midi_event_get(&e, in, i) == 0)
                p.received_.push_back({Bytes(e.buffer, e.buffer + e.size), first + e.time});
        }
        return 0;
    }

    jack_client_t* client_ = nullptr;
    jack_port_t* out_ = nullptr;
    jack_port_t* in_ = nullptr;
    mutable std::mutex mutex_;
    std::vector<Timed> pending_, sent_, received_;
    size_t maxEventSize_ = 0;
};

} // namespace corvala::testing
