/*
 * Finds where PipeWire and PulseAudio would listen and, from that, which FluidSynth drivers to
 * try, in order. A sound server's driver is listed only when its environment variable is set or
 * its socket file exists. JACK is always listed, and ALSA only when dev/snd exists under
 * systemRoot.
 */
#include "engine/live/synth/audio_driver_choice.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace corvala::live {

namespace {

namespace fs = std::filesystem;

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool present(const fs::path& path) {
    std::error_code ignored;
    // The error_code overload makes an unreadable path count as absent instead of throwing.
    return fs::exists(path, ignored);
}

bool pulseAudioMayAnswer(const AudioPlaces& p) {
    // A set PULSE_SERVER is enough on its own; whether that server answers is not checked.
    return !p.pulseServer.empty() ||
           (!p.runtimeDir.empty() && present(fs::path(p.runtimeDir) / "pulse/native")) ||
           present(fs::path(p.systemRoot) / "run/pulse/native");
}

bool pipeWireMayAnswer(const AudioPlaces& p) {
    if (!p.pipeWireRemote.empty()) return true;
    // PIPEWIRE_RUNTIME_DIR is looked at before runtimeDir, and an empty directory is skipped
    // rather than tested as the current one.
    for (const std::string& dir : {p.pipeWireRuntimeDir, p.runtimeDir})
        if (!dir.empty() && present(fs::path(dir) / "pipewire-0")) return true;
    return false;
}

} // namespace

AudioPlaces AudioPlaces::ofThisProcess() {
    AudioPlaces p;
    p.runtimeDir = environment("XDG_RUNTIME_DIR");
    // Falls back to the per-user runtime directory when XDG_RUNTIME_DIR is unset or empty.
    if (p.runtimeDir.empty()) p.runtimeDir = "/run/user/" + std::to_string(getuid());
    p.pulseServer = environment("PULSE_SERVER");
    p.pipeWireRemote = environment("PIPEWIRE_REMOTE");
    p.pipeWireRuntimeDir = environment("PIPEWIRE_RUNTIME_DIR");
    return p;
}

std::vector<std::string> audioDriversToTry(const AudioPlaces& places) {
    std::vector<std::string> drivers;
    if (pipeWireMayAnswer(places)) drivers.push_back("pipewire");
    if (pulseAudioMayAnswer(places)) drivers.push_back("pulseaudio");
    drivers.push_back("jack");
    if (present(fs::path(places.systemRoot) / "dev/snd")) drivers.push_back("alsa");
    return drivers;
}

} // namespace corvala::live
