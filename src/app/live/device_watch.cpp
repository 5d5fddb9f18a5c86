#include "app/live/device_watch.h"

#include <QSignalBlocker>

#include <algorithm>

#include "core/guard.h"
#include "core/quoted_text.h"

namespace corvala::live {

namespace {

// The port's list as entries; first is the id of entry 0 (-1 for outputs).
template <class Port> std::vector<DeviceWatch::Entry> entries(Port& port, int size, int first) {
    const int kept = port.DeviceID();
    std::vector<DeviceWatch::Entry> list;
    for (int id = first; id < first + size; ++id) {
        port.setDeviceID(id);
        list.push_back({port.DeviceName(), port.DeviceAvailable()});
    }
    port.setDeviceID(kept);
    return list;
}

int indexOf(const std::vector<DeviceWatch::Entry>& list, const std::string& name) {
    const auto it = std::find_if(list.begin(), list.end(),
                                 [&](const DeviceWatch::Entry& e) { return e.name == name; });
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

DeviceWatch::Entry at(const std::vector<DeviceWatch::Entry>& list, int index) {
    return index >= 0 && index < static_cast<int>(list.size()) ? list[static_cast<size_t>(index)]
                                                               : DeviceWatch::Entry{{}, false};
}

// Relists one port and its list; reopen runs when the chosen device is back
// while the port is open. first is the id of the list's entry 0.
template <class Port, class Reopen>
void follow(Port& port, shell::DropDownList* list, std::vector<DeviceWatch::Entry>& shown,
            int first, const char* what, Reopen reopen) {
    const DeviceWatch::Entry chosen = at(shown, list->listIndex());
    const std::string idName = at(shown, port.DeviceID() - first).name;
    const int count = port.DeviceCountKeeping(chosen.name) - first;
    std::vector<DeviceWatch::Entry> fresh = entries(port, count, first);
    const int index = indexOf(fresh, chosen.name);
    if (fresh != shown) {
        const QSignalBlocker quiet(list);
        list->clear();
        for (const auto& e : fresh)
            list->addItem(entryText(e));
        list->showIndex(index);
        shown = std::move(fresh);
    }
    if (const int id = indexOf(shown, idName); id >= 0) port.setDeviceID(id + first);
    if (chosen.name.empty()) return;
    const bool available = at(shown, index).available;
    const std::string quoted = std::string(what) + " \"" + printableText(chosen.name) + "\"";
    if (chosen.available && !available) logLine(quoted + " is not available");
    if (!chosen.available && available && port.State() >= 1 &&
        guarded("reconnecting", [&] { reopen(); }))
        logLine(quoted + " is back and connected again");
}

} // namespace

QString entryText(const DeviceWatch::Entry& e) {
    const QString name = QString::fromStdString(e.name);
    return e.available ? name : name + QStringLiteral(" (not available)");
}

DeviceWatch::DeviceWatch(DeviceCatalog& catalog, MidiInputPort& in, MidiOutputPort& out,
                         PortControl& ports, const PortControls& c)
    : catalog_(catalog), in_(in), out_(out), ports_(ports), c_(c) {}

DeviceWatch::~DeviceWatch() {
    catalog_.setChangeHandler({});
}

void DeviceWatch::start() {
    inputs_ = entries(in_, c_.inputList->count(), 0);
    outputs_ = entries(out_, c_.outputList->count(), -1);
    // A backend's thread: one look posted to the GUI thread, however many
    // changes come before it runs. The flag is cleared before the look lists
    // (acquire/release pair with the exchange), so a change during the
    // listing posts another.
    catalog_.setChangeHandler([this] {
        if (lookPosted_.exchange(true, std::memory_order_acq_rel)) return;
        QMetaObject::invokeMethod(
            &context_,
            [this] {
                lookPosted_.store(false, std::memory_order_release);
                guarded("watching the devices", [this] { poll(); });
                if (afterLook_) afterLook_();
            },
            Qt::QueuedConnection);
    });
}

void DeviceWatch::poll() {
    follow(in_, c_.inputList, inputs_, 0, "MIDI input", [this] { ports_.reopenInput(); });
    follow(out_, c_.outputList, outputs_, -1, "MIDI output", [this] { ports_.chooseOutput(); });
    openFirstInput();
}

// Started with no input device (no server yet): the first that appears is
// opened, as start-up opens the first one listed.
void DeviceWatch::openFirstInput() {
    if (c_.inputList->listIndex() >= 0 || c_.inputList->count() == 0 || in_.State() >= 1) return;
    c_.inputList->showIndex(0);
    if (guarded("opening the input", [this] { ports_.reopenInput(); }))
        logLine("MIDI input \"" + printableText(inputs_.front().name) + "\" is there now and open");
}

DeviceWatch::Entry DeviceWatch::chosenInput() const {
    return at(inputs_, c_.inputList->listIndex());
}

DeviceWatch::Entry DeviceWatch::chosenOutput() const {
    return at(outputs_, c_.outputList->listIndex());
}

} // namespace corvala::live
