#include "engine/live/jack/jack_session.h"

#include <jack/jack.h>

#include "engine/live/jack/jack_quiet.h"
#include "engine/live/own_ports.h"

namespace corvala::live {

JackSession::JackSession() {
    forbidJackServerStart();
}

JackSession::~JackSession() {
    if (client_) jack_client_close(client_);
}

jack_client_t* JackSession::client() {
    if (client_ && gone_.load()) {
        // A client whose server shut down still holds its resources.
        QuietJack quiet;
        jack_client_close(client_);
        client_ = nullptr;
    }
    if (!client_) {
        QuietJack quiet;
        gone_.store(false);
        client_ = jack_client_open("Corvala devices", JackNoStartServer, nullptr);
        if (client_) jack_on_shutdown(client_, &JackSession::serverGone, this);
    }
    return client_;
}

void JackSession::serverGone(void* self) {
    static_cast<JackSession*>(self)->gone_.store(true);
}

std::vector<DeviceInfo> JackSession::midiPorts(bool sources) {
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

} // namespace corvala::live
