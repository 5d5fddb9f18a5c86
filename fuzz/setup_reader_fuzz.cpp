// libFuzzer target for the setup reader. Any bytes are read without a fault;
// what was read writes out and reads back the same with nothing skipped; and
// the bytes themselves, as every text a setup holds, read back as written.
// Anything else aborts and is reported as a crash.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/shell/setup_file.h"

using namespace corvala::shell;

namespace {

void readsBackTheSame(const Setup& setup) {
    const std::string written = writeSetup(setup);
    const SetupReading again = readSetup(written);
    if (!again.skipped.empty() || again.setup != setup) std::abort();
    if (writeSetup(again.setup) != written) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    readsBackTheSame(readSetup(bytes).setup);

    Setup texts;
    texts.midiIn = texts.midiOut = bytes;
    texts.offsetText[0] = texts.offsetText[15] = bytes;
    texts.folder = "/" + bytes;
    readsBackTheSame(texts);
    return 0;
}
