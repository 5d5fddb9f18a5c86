/*
 * Lists and opens the program's two virtual ports, choosing between JACK and the ALSA sequencer on
 * every call. availableApi() is asked afresh for each listing and each open, so the ports appear
 * or vanish as the JACK server comes and goes. An open goes to the shared JackSession or to
 * RtMidi, whichever availableApi() picked.
 */
#include "engine/live/virtual/virtual_port_backend.h"

#include "core/error.h"
#include "engine/live/jack/jack_quiet.h"
#include "engine/live/rtmidi/rtmidi_backend.h"

namespace corvala::live {

VirtualPortBackend::VirtualPortBackend(std::shared_ptr<JackSession> jack)
    : jack_(jack ? std::move(jack) : std::make_shared<JackSession>()) {
    forbidJackServerStart();
}

std::optional<MidiApi> VirtualPortBackend::availableApi() {
    // JACK is checked first, so with both present the ports go over JACK.
    if (jack_->serverAnswers()) return MidiApi::Jack;
    if (alsaSequencerPresent()) return MidiApi::AlsaSequencer;
    return std::nullopt;
}

std::vector<DeviceInfo> VirtualPortBackend::inputs() {
    if (!availableApi()) return {};
    return {{inputName, DeviceKind::Virtual}};
}

std::vector<DeviceInfo> VirtualPortBackend::outputs() {
    if (!availableApi()) return {};
    return {{outputName, DeviceKind::Virtual}};
}

std::unique_ptr<InputConnection> VirtualPortBackend::openInput(const std::string& name,
                                                               InputCallback callback) {
    const auto api = availableApi();
    // Throws for the right name too when neither API answers now, since the server may have gone
    // since the list was made.
    if (name != inputName || !api) throw Error("MIDI input \"" + name + "\" is not available");
    if (*api == MidiApi::Jack) return jack_->openInput({}, std::move(callback));
    return openRtMidiInput(inputName, {}, "midi_in", std::move(callback));
}

std::unique_ptr<OutputConnection> VirtualPortBackend::openOutput(const std::string& name) {
    const auto api = availableApi();
    if (name != outputName || !api) throw Error("MIDI output \"" + name + "\" is not available");
    if (*api == MidiApi::Jack) return jack_->openOutput({});
    return openRtMidiOutput(outputName, {}, "midi_out");
}

} // namespace corvala::live
