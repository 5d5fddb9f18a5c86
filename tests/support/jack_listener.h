#pragma once
// A JACK program for tests that listens: two audio inputs "left" and "right",
// noting the absolute frame at which each sound starts (a sample above the
// level after a period of silence). Needs a running JACK server. Its process
// callback takes no lock and allocates nothing: onsets go out through a
// preallocated single-producer ring.
#include <cerrno>
#include <jack/jack.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "support/spsc_ring.h"

namespace corvala::testing {

class Listener {
  public:
    // As a sound card's playback: its ports are "playback_1" and
    // "playback_2", physical and terminal, as a device's are.
    enum class Kind { Program, Playback };

    explicit Listener(float level, Kind kind = Kind::Program) : level_(level) {
        client_ =
            jack_client_open(kind == Kind::Program ? "corvala_test_listener" : "corvala_test_card",
                             JackNoStartServer, nullptr);
        if (!client_) return;
        const bool card = kind == Kind::Playback;
        const unsigned long flags =
            JackPortIsInput | (card ? JackPortIsPhysical | JackPortIsTerminal : 0);
        for (int c = 0; c < 2; ++c)
            ports_[c] = jack_port_register(
                client_, c == 0 ? (card ? "playback_1" : "left") : (card ? "playback_2" : "right"),
                JACK_DEFAULT_AUDIO_TYPE, flags, 0);
        jack_set_process_callback(client_, &Listener::process, this);
        jack_activate(client_);
    }
    ~Listener() {
        if (client_) jack_client_close(client_);
    }
    bool ok() const { return client_ && ports_[0] && ports_[1]; }
    std::string portName(int channel) const { return jack_port_name(ports_[channel]); }
    // A connection made by an earlier try (the left one, before the right
    // port was registered) counts as made.
    bool connectFrom(const std::string& left, const std::string& right) {
        const auto connect = [&](const std::string& from, int channel) {
            const int made = jack_connect(client_, from.c_str(), portName(channel).c_str());
            return made == 0 || made == EEXIST;
        };
        return connect(left, 0) && connect(right, 1);
    }
    // The ports connected to one of this client's ports.
    std::vector<std::string> connections(int channel) const {
        std::vector<std::string> all;
        const char** names = jack_port_get_connections(ports_[channel]);
        for (const char** n = names; n && *n; ++n)
            all.push_back(*n);
        jack_free(names);
        return all;
    }
    std::vector<uint32_t> onsets() const {
        std::lock_guard lock(drained_);
        for (uint32_t frame; ring_.pop(frame);)
            onsets_.push_back(frame);
        return onsets_;
    }

  private:
    static int process(jack_nframes_t frames, void* self) {
        auto& l = *static_cast<Listener*>(self);
        const jack_nframes_t first = jack_last_frame_time(l.client_);
        const auto* left = static_cast<const float*>(jack_port_get_buffer(l.ports_[0], frames));
        const auto* right = static_cast<const float*>(jack_port_get_buffer(l.ports_[1], frames));
        for (jack_nframes_t i = 0; i < frames; ++i) {
            if (std::max(std::fabs(left[i]), std::fabs(right[i])) <= l.level_) {
                ++l.quiet_;
                continue;
            }
            if (l.quiet_ >= kSilence) l.ring_.push(first + i);
            l.quiet_ = 0;
        }
        return 0;
    }

    static constexpr uint32_t kSilence = 4800; // 100 ms at 48 kHz
    float level_;
    jack_client_t* client_ = nullptr;
    jack_port_t* ports_[2] = {nullptr, nullptr};
    mutable SpscRing<uint32_t, 1024> ring_;
    uint32_t quiet_ = kSilence; // the process thread's
    // The test's threads only: the onsets the ring brought so far.
    mutable std::mutex drained_;
    mutable std::vector<uint32_t> onsets_;
};

} // namespace corvala::testing
