#pragma once
// Keeps the MIDI In and MIDI Out lists in step with the system: each time a
// backend of the catalogue says its devices changed (JACK's and the ALSA
// sequencer's own notifications), it lists the devices again; one that
// appeared is added, the chosen one that vanished stays in its place marked
// "(not available)", and when it comes back an open port is connected to it
// again. The chosen entry stays chosen by name and the ports' device ids keep
// matching the lists' entries. Nothing runs while nothing changes. GUI thread
// only, but for the catalogue's news, which only posts a look.
#include <QObject>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "app/live/port_control.h"
#include "engine/live/midi_ports.h"

namespace corvala::live {

class DeviceWatch {
  public:
    struct Entry {
        std::string name;
        bool available = true;
        bool operator==(const Entry&) const = default;
    };

    DeviceWatch(DeviceCatalog& catalog, MidiInputPort& in, MidiOutputPort& out, PortControl& ports,
                const PortControls& c);
    ~DeviceWatch();
    DeviceWatch(const DeviceWatch&) = delete;
    DeviceWatch& operator=(const DeviceWatch&) = delete;

    // Takes the lists as the window filled them and starts watching.
    void start();
    // One look at the system; a change the catalogue reports brings one.
    void poll();
    // Runs after each look the catalogue's news brought.
    void setAfterLook(std::function<void()> afterLook) { afterLook_ = std::move(afterLook); }

    // The entry chosen in each list; an empty name when none is.
    Entry chosenInput() const;
    Entry chosenOutput() const;

  private:
    void openFirstInput();

    DeviceCatalog& catalog_;
    MidiInputPort& in_;
    MidiOutputPort& out_;
    PortControl& ports_;
    PortControls c_;
    std::vector<Entry> inputs_, outputs_; // as the lists show them
    // News of several changes before the look brings one look.
    std::atomic<bool> lookPosted_{false};
    std::function<void()> afterLook_;
    QObject context_; // the looks posted to the GUI thread go with it
};

// The text a list shows for an entry.
QString entryText(const DeviceWatch::Entry& e);

} // namespace corvala::live
