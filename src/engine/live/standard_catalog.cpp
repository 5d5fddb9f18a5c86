#include "engine/live/device_catalog.h"
#include "engine/live/jack/jack_backend.h"
#include "engine/live/rtmidi/rtmidi_backend.h"
#include "engine/live/synth/synth_backend.h"
#include "engine/live/virtual/virtual_port_backend.h"

namespace corvala::live {

std::unique_ptr<DeviceCatalog> DeviceCatalog::standard() {
    auto catalog = std::make_unique<DeviceCatalog>();
    // One JACK client lists the ports and answers for the server throughout.
    auto jack = std::make_shared<JackSession>();
    // Start-up opens the synthesizer soon; its SoundFont loads meanwhile.
    catalog->add(std::make_unique<SynthBackend>(SynthEngine::Audio::Driver, jack)).prepare();
    catalog->add(std::make_unique<JackBackend>(jack));
    catalog->add(std::make_unique<RtMidiBackend>());
    catalog->add(std::make_unique<VirtualPortBackend>(jack));
    return catalog;
}

} // namespace corvala::live
