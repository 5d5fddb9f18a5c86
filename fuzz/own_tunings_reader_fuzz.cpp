// libFuzzer target for the own tunings reader. Any bytes are read without a
// fault; the tunings read write out and read back the same; and the bytes
// themselves, as offsets (and as a name when one may be used), read back as
// written. Anything else aborts and is reported as a crash.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/presets/own_tunings.h"

using namespace corvala::presets;

namespace {

void readsBackTheSame(const std::vector<OwnTuning>& tunings) {
    const std::string written = writeOwnTunings(tunings);
    if (readOwnTunings(written) != tunings) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<OwnTuning> read = readOwnTunings(bytes);
    for (const OwnTuning& t : read)
        if (ownTuningNameProblem(t.name)) std::abort();
    readsBackTheSame(read);

    OwnTuning t{"Fuzzed", {bytes, "", bytes, "-2", bytes, bytes}};
    std::vector<OwnTuning> tunings{t};
    // A name is kept once: a second tuning of the same name replaces the first.
    if (!ownTuningNameProblem(bytes) && bytes != t.name) tunings.push_back({bytes, t.offsets});
    readsBackTheSame(tunings);
    return 0;
}
