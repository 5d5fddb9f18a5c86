#pragma once
// Error handling at the edges of handlers: a failing command throws
// corvala::Error; these helpers turn that into one log line.
#include <cstdio>
#include <exception>
#include <string>

#include "core/log_listener.h"

namespace corvala {

// Writes one line to standard error, prefixed with the program's name, and
// hands it to the log listener (the window's status line).
inline void logLine(const std::string& text) {
    std::fprintf(stderr, "corvala: %s\n", text.c_str());
    notifyLogListener(text);
}

// Runs f; a thrown exception ends it with one log line naming `what`.
// Used at the event boundary (no exception may cross the event loop) and for
// each step of handlers whose steps run on past a failure.
template <class F> bool guarded(const char* what, F&& f) noexcept {
    try {
        f();
        return true;
    } catch (const std::exception& e) {
        logLine(std::string(what) + ": " + e.what());
    } catch (...) {
        logLine(std::string(what) + ": unknown failure");
    }
    return false;
}

} // namespace corvala
