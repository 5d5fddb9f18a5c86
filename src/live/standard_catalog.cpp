/*
 * Builds the default device catalog in a fixed order: the built-in synthesizer on the audio
 * driver, then RtMidi over JACK and over the ALSA sequencer, then virtual ports.
 */
#include "live/device_catalog.h"
#include "live/rtmidi_backend.h"
#include "live/synth_backend.h"
#include "live/virtual_port_backend.h"

namespace corvala::live {

std::unique_ptr<DeviceCatalog> DeviceCatalog::standard() {
    auto catalog = std::make_unique<DeviceCatalog>();
    catalog->add(std::make_unique<SynthBackend>(SynthEngine::Audio::Driver));
    catalog->add(std::make_unique<RtMidiBackend>(MidiApi::Jack));
    catalog->add(std::make_unique<RtMidiBackend>(MidiApi::AlsaSequencer));
    catalog->add(std::make_unique<VirtualPortBackend>());
    return catalog;
}

} // namespace corvala::live
