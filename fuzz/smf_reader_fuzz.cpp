// libFuzzer target for the MIDI file reader. A file is either refused with
// corvala::Error or read into a structure that the writer encodes and the
// reader gives back unchanged; the tempo map gives finite times that never
// go backwards. Anything else aborts and is reported as a crash.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/error.h"
#include "engine/media/smf_codec.h"
#include "engine/media/tempo_map.h"

using namespace corvala::media;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SmfFile file;
    try {
        file = readSmf({data, size});
    } catch (const corvala::Error&) {
        return 0;
    }
    // Errors past this point are faults: an exception escapes and aborts.
    const std::vector<uint8_t> written = writeSmf(file);
    if (writeSmf(readSmf(written)) != written) std::abort();

    const TempoMap tempoMap(file);
    for (const SmfTrack& track : file.tracks) {
        uint64_t tick = 0;
        double previousMs = 0;
        for (const SmfEvent& event : track.events) {
            tick += event.delta;
            const double ms = tempoMap.toMs(tick);
            if (!std::isfinite(ms) || ms < previousMs) std::abort();
            previousMs = ms;
        }
    }
    return 0;
}
