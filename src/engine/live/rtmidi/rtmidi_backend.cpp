#include "engine/live/rtmidi/rtmidi_backend.h"

#include <cstdlib>
#include <jack/jack.h>
#include <rtmidi/RtMidi.h>
#include <unistd.h>

#include "core/error.h"
#include "engine/live/jack/jack_quiet.h"
#include "engine/live/own_ports.h"

namespace corvala::live {

namespace {

// Kernel clients (ids below 128) are hardware, except the software loop-back.
DeviceKind alsaKind(const std::string& rtMidiName) {
    const auto blank = rtMidiName.rfind(' ');
    const int client = blank == std::string::npos ? 128 : std::atoi(rtMidiName.c_str() + blank + 1);
    const bool loopBack = rtMidiName.starts_with("Midi Through:");
    return client < 128 && !loopBack ? DeviceKind::Hardware : DeviceKind::Software;
}

template <class Rt> std::vector<DeviceInfo> alsaPorts() {
    std::vector<DeviceInfo> found;
    try {
        Rt rt(RtMidi::LINUX_ALSA, "Corvala list");
        const unsigned count = rt.getPortCount();
        for (unsigned i = 0; i < count; ++i) {
            const std::string name = rt.getPortName(i);
            const std::string shown = displayPortName(MidiApi::AlsaSequencer, name);
            if (!isOwnPort(shown)) found.push_back({shown, alsaKind(name)});
        }
    } catch (const RtMidiError&) {
        // The sequencer went away between the check and the listing.
    }
    return found;
}

} // namespace

bool jackServerAnswers() {
    QuietJack quiet;
    jack_client_t* client = jack_client_open("Corvala probe", JackNoStartServer, nullptr);
    if (!client) return false;
    jack_client_close(client);
    return true;
}

bool alsaSequencerPresent() {
    return access("/dev/snd/seq", R_OK | W_OK) == 0;
}

RtMidiBackend::RtMidiBackend(MidiApi api, std::shared_ptr<JackSession> jack)
    : api_(api), jack_(api == MidiApi::Jack ? std::move(jack) : nullptr) {
    forbidJackServerStart();
    if (api_ == MidiApi::Jack && !jack_) jack_ = std::make_shared<JackSession>();
}

bool RtMidiBackend::present() {
    return jack_ ? jack_->serverAnswers() : alsaSequencerPresent();
}

std::vector<DeviceInfo> RtMidiBackend::list(bool sources) {
    if (jack_) return jack_->midiPorts(sources);
    if (!alsaSequencerPresent()) return {};
    return sources ? alsaPorts<RtMidiIn>() : alsaPorts<RtMidiOut>();
}

std::vector<DeviceInfo> RtMidiBackend::inputs() {
    return list(true);
}

std::vector<DeviceInfo> RtMidiBackend::outputs() {
    return list(false);
}

void RtMidiBackend::watchChanges(std::function<void()> changed) {
    if (jack_) return; // JACK's notifications: see JackSession
    announcements_ = std::make_unique<AlsaAnnouncements>(std::move(changed));
}

std::unique_ptr<InputConnection> RtMidiBackend::openInput(const std::string& name,
                                                          InputCallback callback) {
    if (jack_) return jack_->openInput(name, std::move(callback));
    if (!present()) throw Error("MIDI input \"" + name + "\" is not available");
    return openRtMidiInput(api_, ownClientPrefix, name, "in", std::move(callback));
}

std::unique_ptr<OutputConnection> RtMidiBackend::openOutput(const std::string& name) {
    if (jack_) return jack_->openOutput(name);
    if (!present()) throw Error("MIDI output \"" + name + "\" is not available");
    return openRtMidiOutput(api_, ownClientPrefix, name, "out");
}

} // namespace corvala::live
