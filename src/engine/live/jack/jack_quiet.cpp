#include "engine/live/jack/jack_quiet.h"

#include <atomic>
#include <cstdlib>
#include <jack/jack.h>
#include <mutex>
#include <string>

#include "core/rate_limited_log.h"
#include "engine/live/library_words.h"

namespace corvala::live {

namespace {

std::atomic<int> quietCount{0};

// A server that goes away makes JACK print a dozen lines of its internals;
// the player reads one line in plain words. Called on JACK's threads, never
// its process callback.
void report(const char* message) {
    if (quietCount.load() != 0) return;
    const PlayerLine line = jackLineInPlayerWords(message ? message : "");
    logRateLimited(line.kind, line.text);
}

void installOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        jack_set_error_function(report);
        jack_set_info_function(report);
    });
}

} // namespace

QuietJack::QuietJack() {
    installOnce();
    ++quietCount;
}

QuietJack::~QuietJack() {
    --quietCount;
}

// Set only once: writing the environment while another thread reads it is a
// race, and the engine's worker thread calls this too.
void forbidJackServerStart() {
    if (!std::getenv("JACK_NO_START_SERVER")) setenv("JACK_NO_START_SERVER", "1", 1);
}

} // namespace corvala::live
