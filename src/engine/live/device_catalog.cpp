#include "engine/live/device_catalog.h"

#include <algorithm>

namespace corvala::live {

namespace {

template <class List>
std::vector<DeviceEntry> merged(const std::vector<std::unique_ptr<MidiBackend>>& backends,
                                List list) {
    std::vector<DeviceEntry> entries;
    for (const auto& backend : backends)
        for (auto& info : list(*backend))
            entries.push_back({std::move(info), backend.get()});
    std::stable_sort(
        entries.begin(), entries.end(),
        [](const DeviceEntry& a, const DeviceEntry& b) { return a.info.kind < b.info.kind; });
    return entries;
}

} // namespace

std::vector<DeviceEntry> DeviceCatalog::inputs() {
    return merged(backends_, [](MidiBackend& b) { return b.inputs(); });
}

std::vector<DeviceEntry> DeviceCatalog::outputs() {
    return merged(backends_, [](MidiBackend& b) { return b.outputs(); });
}

} // namespace corvala::live
