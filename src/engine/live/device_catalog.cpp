/*
 * Merges every backend's device list into one list ordered by kind, with each entry pointing at
 * its backend. keepingVanished keeps a chosen device listed after it disappears. A mutex guards
 * the change handler, which backend threads call through changed().
 */
#include "engine/live/device_catalog.h"

#include <algorithm>

namespace corvala::live {

namespace {

bool byKind(const DeviceEntry& a, const DeviceEntry& b) {
    return a.info.kind < b.info.kind;
}

template <class List>
std::vector<DeviceEntry> merged(const std::vector<std::unique_ptr<MidiBackend>>& backends,
                                List list) {
    std::vector<DeviceEntry> entries;
    for (const auto& backend : backends)
        for (auto& info : list(*backend))
            entries.push_back({std::move(info), backend.get()});
    // stable_sort keeps the backend order and the listing order within each kind.
    std::stable_sort(entries.begin(), entries.end(), byKind);
    return entries;
}

} // namespace

std::vector<DeviceEntry> keepingVanished(std::vector<DeviceEntry> fresh,
                                         const std::vector<DeviceEntry>& old,
                                         const std::string& kept) {
    auto named = [&](const DeviceEntry& e) { return e.info.name == kept; };
    // If the kept name is still listed, or was never listed, fresh comes back unchanged.
    if (std::any_of(fresh.begin(), fresh.end(), named)) return fresh;
    const auto was = std::find_if(old.begin(), old.end(), named);
    if (was == old.end()) return fresh;
    DeviceEntry gone = *was;
    gone.available = false;
    // upper_bound places the unavailable entry after the last fresh entry of the same kind.
    fresh.insert(std::upper_bound(fresh.begin(), fresh.end(), gone, byKind), gone);
    return fresh;
}

DeviceCatalog::~DeviceCatalog() {
    setChangeHandler({});
    // The backends go first: their threads may report until they are gone.
    backends_.clear();
}

void DeviceCatalog::setChangeHandler(std::function<void()> handler) {
    std::lock_guard lock(changeMutex_);
    changeHandler_ = std::move(handler);
}

void DeviceCatalog::changed() {
    std::lock_guard lock(changeMutex_);
    // The handler runs under the lock, so once setChangeHandler returns, no call of the old
    // handler is still running.
    if (changeHandler_) changeHandler_();
}

std::vector<DeviceEntry> DeviceCatalog::inputs() {
    return merged(backends_, [](MidiBackend& b) { return b.inputs(); });
}

std::vector<DeviceEntry> DeviceCatalog::outputs() {
    return merged(backends_, [](MidiBackend& b) { return b.outputs(); });
}

InUse DeviceCatalog::inUse() {
    InUse in;
    for (auto& backend : backends_)
        backend->addInUse(in);
    return in;
}

} // namespace corvala::live
