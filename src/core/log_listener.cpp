#include "core/log_listener.h"

#include <mutex>

namespace corvala {

namespace {
std::mutex& listenerMutex() {
    static std::mutex m;
    return m;
}
std::function<void(const std::string&)>& listener() {
    static std::function<void(const std::string&)> l;
    return l;
}
} // namespace

void setLogListener(std::function<void(const std::string&)> l) {
    std::lock_guard lock(listenerMutex());
    listener() = std::move(l);
}

void notifyLogListener(const std::string& text) {
    std::lock_guard lock(listenerMutex());
    if (listener()) listener()(text);
}

} // namespace corvala
