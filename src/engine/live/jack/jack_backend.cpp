/*
 * Exposes the JACK server's MIDI ports as a backend by forwarding listing and opening to a
 * JackSession, which may be shared, while jackServerAnswers() probes with a short-lived client of
 * its own.
 */
#include "engine/live/jack/jack_backend.h"

#include <jack/jack.h>

#include "engine/live/jack/jack_quiet.h"

namespace corvala::live {

bool jackServerAnswers() {
    QuietJack quiet;
    // JackNoStartServer makes the open fail instead of starting a server when none runs; the
    // QuietJack above keeps libjack's reports of that from going out.
    jack_client_t* client = jack_client_open("Corvala probe", JackNoStartServer, nullptr);
    if (!client) return false;
    jack_client_close(client);
    return true;
}

JackBackend::JackBackend(std::shared_ptr<JackSession> jack)
    : jack_(jack ? std::move(jack) : std::make_shared<JackSession>()) {
    forbidJackServerStart();
}

std::vector<DeviceInfo> JackBackend::inputs() {
    return jack_->midiPorts(true);
}

std::vector<DeviceInfo> JackBackend::outputs() {
    return jack_->midiPorts(false);
}

std::unique_ptr<InputConnection> JackBackend::openInput(const std::string& name,
                                                        InputCallback callback) {
    return jack_->openInput(name, std::move(callback));
}

std::unique_ptr<OutputConnection> JackBackend::openOutput(const std::string& name) {
    return jack_->openOutput(name);
}

} // namespace corvala::live
