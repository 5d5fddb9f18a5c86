#include "core/log_listener.h"

#include <mutex>
#include <vector>

namespace corvala {

namespace {

constexpr size_t kEarlyLines = 32;

struct Listening {
    std::mutex mutex;
    std::function<void(const std::string&)> listener;
    // Lines logged before any listener was set, for the first one.
    std::vector<std::string> early;
    bool everSet = false;
};

// Never destroyed: logs written while statics are torn down at exit (the
// rate-limited log's last counts) still reach a live object.
Listening& listening() {
    static Listening* l = new Listening;
    return *l;
}

} // namespace

void setLogListener(std::function<void(const std::string&)> l) {
    Listening& s = listening();
    std::lock_guard lock(s.mutex);
    s.listener = std::move(l);
    if (!s.listener || s.everSet) return;
    s.everSet = true;
    for (const std::string& line : s.early)
        s.listener(line);
    s.early.clear();
    s.early.shrink_to_fit();
}

void notifyLogListener(const std::string& text) {
    Listening& s = listening();
    std::lock_guard lock(s.mutex);
    if (s.listener)
        s.listener(text);
    else if (!s.everSet && s.early.size() < kEarlyLines)
        s.early.push_back(text);
}

} // namespace corvala
