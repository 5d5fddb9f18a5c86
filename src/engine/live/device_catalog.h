#pragma once
// The device backends behind the MIDI ports and the catalogue that lists their
// devices in one order: built-in first, then hardware, software, virtual.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/live/arrival.h"

namespace corvala::live {

// Order of the device lists; a catalogue sorts by kind, stable within a kind.
enum class DeviceKind { Builtin, Hardware, Software, Virtual };

struct DeviceInfo {
    std::string name;
    DeviceKind kind = DeviceKind::Software;
};

// Receives one complete message on the device thread, with when it arrived.
// It must not block or allocate.
using InputCallback =
    std::function<void(const uint8_t* bytes, size_t length, const Arrival& arrival)>;

// An open input; destroying it closes the device, and once the destructor has
// returned the callback is not called again.
class InputConnection {
  public:
    virtual ~InputConnection() = default;
};

// An open output: every message the program sends goes through post().
class OutputConnection {
  public:
    using Clock = std::chrono::steady_clock;
    virtual ~OutputConnection() = default;
    // Any thread, without a lock or a wait: the message goes out whole at
    // `when` (the zero time_point or a past instant: at once), in the order
    // posted at one instant. One that cannot be delivered (no room, longer
    // than the output can ever carry) is not sent and is counted in the
    // delivery losses; it is never cut, padded or split.
    virtual void post(const uint8_t* bytes, size_t length, Clock::time_point when = {}) = 0;
    // GUI thread: drops what waits for its instant; none of it goes out after
    // this returns.
    virtual void dropQueued() {}
    // GUI thread (or the player's): waits (briefly) until what was posted
    // for now is out.
    virtual void flush() {}
    // Left/right gain 0..65535 where volumeSupported(); GUI thread.
    virtual bool volumeSupported() const { return false; }
    virtual uint16_t volumeLeft() const { return 0; }
    virtual uint16_t volumeRight() const { return 0; }
    virtual void setVolume(uint16_t /*left*/, uint16_t /*right*/) {}
};

// What the program's devices use, for Help → About; empty where none is.
struct InUse {
    std::string soundFont;  // the file the built-in synthesizer plays
    std::string jackServer; // the JACK server that answers the program
};

// One source of devices (a MIDI API, the synthesizer, virtual ports, memory).
// Listing and opening happen on the GUI thread. Opening binds by name and
// throws corvala::Error when the device is not there (any more).
class MidiBackend {
  public:
    virtual ~MidiBackend() = default;
    virtual std::vector<DeviceInfo> inputs() = 0;
    virtual std::vector<DeviceInfo> outputs() = 0;
    virtual std::unique_ptr<InputConnection> openInput(const std::string& name,
                                                       InputCallback callback) = 0;
    virtual std::unique_ptr<OutputConnection> openOutput(const std::string& name) = 0;
    // Fills in what of InUse this backend knows.
    virtual void addInUse(InUse& /*in*/) {}
    // The backend calls changed, from any thread but a realtime one, each
    // time its lists may have changed. Set once, before the lists are taken;
    // a backend whose lists never change ignores it.
    virtual void watchChanges(std::function<void()> changed) { (void)changed; }
};

// One entry of a device list: what to show and which backend opens it.
struct DeviceEntry {
    DeviceInfo info;
    MidiBackend* backend = nullptr;
    // False for a chosen device the system no longer lists.
    bool available = true;
};

// A fresh list that still holds the old list's entry named kept, marked not
// available, when the system no longer lists it, so a chosen device keeps its
// place among its kind until it comes back.
std::vector<DeviceEntry> keepingVanished(std::vector<DeviceEntry> fresh,
                                         const std::vector<DeviceEntry>& old,
                                         const std::string& kept);

// The backends of the program and their merged device lists. GUI thread,
// but for what its backends say about changes.
class DeviceCatalog {
  public:
    DeviceCatalog() = default;
    ~DeviceCatalog();
    DeviceCatalog(const DeviceCatalog&) = delete;
    DeviceCatalog& operator=(const DeviceCatalog&) = delete;

    // The real devices: the built-in synthesizer (output ids -1 and 0), RtMidi
    // over JACK and over the ALSA sequencer where their servers run, and the
    // program's virtual input and output ports. The synthesizer plays
    // `soundFont`, or defaultSoundFont() when it is empty.
    static std::unique_ptr<DeviceCatalog> standard(const std::string& soundFont = {});

    // The catalogue keeps the backend; returns it for the caller's use.
    template <class Backend> Backend& add(std::unique_ptr<Backend> backend) {
        Backend& kept = *backend;
        backend->watchChanges([this] { changed(); });
        backends_.push_back(std::move(backend));
        return kept;
    }

    // The first backend of that kind, or null.
    template <class Backend> Backend* find() const {
        for (const auto& b : backends_)
            if (auto* found = dynamic_cast<Backend*>(b.get())) return found;
        return nullptr;
    }
    // Who hears that a device list may have changed: called on the thread of
    // the backend that saw it (never a realtime one), so it must only hand
    // the news on. Once this returns, the handler before is not called again.
    void setChangeHandler(std::function<void()> handler);

    // Fresh lists, sorted by kind; an output list's entry 0 is device id -1.
    std::vector<DeviceEntry> inputs();
    std::vector<DeviceEntry> outputs();
    // What the backends use now.
    InUse inUse();

  private:
    void changed();

    // Before the backends: they may still report while they go.
    std::mutex changeMutex_;
    std::function<void()> changeHandler_;
    std::vector<std::unique_ptr<MidiBackend>> backends_;
};

} // namespace corvala::live
