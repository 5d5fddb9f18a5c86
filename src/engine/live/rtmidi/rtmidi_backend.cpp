/*
 * Lists and opens the ALSA sequencer's ports through RtMidi. Every call first checks that
 * /dev/snd/seq can be read and written: without it the lists are empty and an open throws Error.
 * alsaPorts names each port by displayPortName, leaves out the program's own ports and sorts the
 * rest with alsaKind. watchChanges keeps one AlsaAnnouncements in announcements_, and each call
 * replaces the previous one.
 */
#include "engine/live/rtmidi/rtmidi_backend.h"

#include <cstdlib>
#include <rtmidi/RtMidi.h>
#include <unistd.h>

#include "core/error.h"
#include "engine/live/own_ports.h"

namespace corvala::live {

namespace {

// Kernel clients (ids below 128) are hardware, except the software loop-back.
DeviceKind alsaKind(const std::string& rtMidiName) {
    const auto blank = rtMidiName.rfind(' ');
    // The client id is the number after the last blank, and a name without a blank counts as
    // client 128, that is Software. Example: a name ending " 20:0" gives atoi("20:0"), which stops
    // at the colon and yields 20, so the port is Hardware.
    const int client = blank == std::string::npos ? 128 : std::atoi(rtMidiName.c_str() + blank + 1);
    const bool loopBack = rtMidiName.starts_with("Midi Through:");
    return client < 128 && !loopBack ? DeviceKind::Hardware : DeviceKind::Software;
}

// Shared by RtMidiIn and RtMidiOut. Each listing makes a fresh client, so a port count and its
// names come from one snapshot.
template <class Rt> std::vector<DeviceInfo> alsaPorts() {
    std::vector<DeviceInfo> found;
    try {
        Rt rt(RtMidi::LINUX_ALSA, "Corvala list");
        const unsigned count = rt.getPortCount();
        for (unsigned i = 0; i < count; ++i) {
            const std::string name = rt.getPortName(i);
            const std::string shown = displayPortName(MidiApi::AlsaSequencer, name);
            // Own ports are recognised by their displayed name, the same form the list shows.
            if (!isOwnPort(shown)) found.push_back({shown, alsaKind(name)});
        }
    } catch (const RtMidiError&) {
        // The sequencer went away between the check and the listing.
    }
    return found;
}

} // namespace

bool alsaSequencerPresent() {
    // access tests the process's real user id, so a device node the user may not open counts as no
    // sequencer.
    return access("/dev/snd/seq", R_OK | W_OK) == 0;
}

std::vector<DeviceInfo> RtMidiBackend::inputs() {
    if (!alsaSequencerPresent()) return {};
    return alsaPorts<RtMidiIn>();
}

std::vector<DeviceInfo> RtMidiBackend::outputs() {
    if (!alsaSequencerPresent()) return {};
    return alsaPorts<RtMidiOut>();
}

void RtMidiBackend::watchChanges(std::function<void()> changed) {
    // Replacing the pointer destroys any earlier watcher, so only the latest callback is announced
    // to.
    announcements_ = std::make_unique<AlsaAnnouncements>(std::move(changed));
}

// The sequencer is checked before RtMidi opens anything, so that RtMidi has
// no missing sequencer to complain about.
std::unique_ptr<InputConnection> RtMidiBackend::openInput(const std::string& name,
                                                          InputCallback callback) {
    if (!alsaSequencerPresent()) throw Error("MIDI input \"" + name + "\" is not available");
    return openRtMidiInput(ownClientPrefix, name, "in", std::move(callback));
}

std::unique_ptr<OutputConnection> RtMidiBackend::openOutput(const std::string& name) {
    if (!alsaSequencerPresent()) throw Error("MIDI output \"" + name + "\" is not available");
    return openRtMidiOutput(ownClientPrefix, name, "out");
}

} // namespace corvala::live
