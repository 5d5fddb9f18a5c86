#include "core/log_listener.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace corvala {

namespace {

constexpr size_t kEarlyLines = 32;

struct Listening {
    std::mutex mutex;
    std::vector<std::pair<uint64_t, std::function<void(const std::string&)>>> listeners;
    uint64_t nextId = 1;
    // Lines logged before any listener was made, for the first one.
    std::vector<std::string> early;
    bool everListened = false;
};

// Never destroyed: logs written while statics are torn down at exit (the
// rate-limited log's last counts) still reach a live object.
Listening& listening() {
    static Listening* l = new Listening;
    return *l;
}

} // namespace

LogListener::LogListener(std::function<void(const std::string&)> listener) {
    Listening& s = listening();
    std::lock_guard lock(s.mutex);
    id_ = s.nextId++;
    if (!s.everListened) {
        s.everListened = true;
        for (const std::string& line : s.early)
            listener(line);
        s.early.clear();
        s.early.shrink_to_fit();
    }
    s.listeners.emplace_back(id_, std::move(listener));
}

LogListener::~LogListener() {
    Listening& s = listening();
    std::lock_guard lock(s.mutex);
    std::erase_if(s.listeners, [this](const auto& l) { return l.first == id_; });
}

void notifyLogListener(const std::string& text) {
    Listening& s = listening();
    std::lock_guard lock(s.mutex);
    for (const auto& [id, listener] : s.listeners)
        listener(text);
    if (!s.everListened && s.early.size() < kEarlyLines) s.early.push_back(text);
}

} // namespace corvala
