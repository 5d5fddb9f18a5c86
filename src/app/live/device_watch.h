#pragma once
// Keeps the MIDI In and MIDI Out lists in step with the system: once a second
// it lists the devices again; one that appeared is added, the chosen one that
// vanished stays in its place marked "(not available)", and when it comes back
// an open port is connected to it again. The chosen entry stays chosen by name
// and the ports' device ids keep matching the lists' entries. GUI thread only.
#include <QTimer>

#include <string>
#include <vector>

#include "app/live/port_control.h"
#include "engine/live/midi_ports.h"

namespace corvala::live {

class DeviceWatch {
  public:
    static constexpr int kIntervalMs = 1000;

    struct Entry {
        std::string name;
        bool available = true;
        bool operator==(const Entry&) const = default;
    };

    DeviceWatch(MidiInputPort& in, MidiOutputPort& out, PortControl& ports, const PortControls& c);

    // Takes the lists as the window filled them and starts watching.
    void start();
    // One look at the system; the timer calls it.
    void poll();

    // The entry chosen in each list; an empty name when none is.
    Entry chosenInput() const;
    Entry chosenOutput() const;

  private:
    MidiInputPort& in_;
    MidiOutputPort& out_;
    PortControl& ports_;
    PortControls c_;
    std::vector<Entry> inputs_, outputs_; // as the lists show them
    QTimer timer_;
};

// The text a list shows for an entry.
QString entryText(const DeviceWatch::Entry& e);

} // namespace corvala::live
