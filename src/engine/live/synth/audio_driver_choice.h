#pragma once
// Which of FluidSynth's audio drivers are worth trying: a sound server's
// driver can only work when the server's socket is there, and every failed
// try costs start-up time (and, for ALSA without sound cards, log lines).
#include <string>
#include <vector>

namespace corvala::live {

// Where the sound servers would listen, as the client libraries find them.
struct AudioPlaces {
    std::string runtimeDir;         // XDG_RUNTIME_DIR, else /run/user/<uid>
    std::string pulseServer;        // PULSE_SERVER: any server address
    std::string pipeWireRemote;     // PIPEWIRE_REMOTE: a remote's name or path
    std::string pipeWireRuntimeDir; // PIPEWIRE_RUNTIME_DIR, tried before runtimeDir
    std::string systemRoot = "/";   // holds run/pulse/native and dev/snd

    // The places of this process, from its environment.
    static AudioPlaces ofThisProcess();
};

// The drivers to try in turn, in order of preference (pipewire, pulseaudio,
// jack, alsa), less those that cannot work here. JACK is always tried: its
// driver is told never to start a server and fails at once without one.
std::vector<std::string> audioDriversToTry(const AudioPlaces& places);

} // namespace corvala::live
