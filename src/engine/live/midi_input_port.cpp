#include <vector>

#include "core/error.h"
#include "core/guard.h"
#include "core/short_message.h"
#include "core/steady_ms.h"
#include "engine/live/input_queue.h"
#include "engine/live/midi_ports.h"

namespace corvala::live {

struct MidiInputPort::Impl {
    explicit Impl(DeviceCatalog& c) : catalog(c) {
        for (auto& a : accept)
            a.store(true, std::memory_order_relaxed);
    }

    // Device thread: filter, stamp and queue one message, wake once per burst.
    void receive(const uint8_t* bytes, size_t length, int64_t ms) {
        if (!started.load(std::memory_order_acquire) || length == 0 || length > 3) return;
        const uint8_t status = bytes[0];
        if (shortMessageLength(status) == 0 || !accept[status].load(std::memory_order_relaxed))
            return;
        queue.push({status, length > 1 ? bytes[1] : uint8_t{0}, length > 2 ? bytes[2] : uint8_t{0},
                    static_cast<int32_t>(ms)});
        if (queue.claimWake() && wake) wake();
    }

    const std::vector<DeviceEntry>& devices() {
        if (!listTaken) {
            list = catalog.inputs();
            listTaken = true;
        }
        return list;
    }

    const DeviceEntry& entry(int id) {
        const auto& all = devices();
        if (id < 0 || id >= static_cast<int>(all.size()))
            throw Error("MIDI input: there is no input device with id " + std::to_string(id));
        return all[static_cast<size_t>(id)];
    }

    void open(int id) {
        if (connection) return;
        const DeviceEntry& e = entry(id);
        queue.clear();
        queue.draining();
        queue.resetDropped();
        overflowLogged = false;
        started.store(false, std::memory_order_release);
        connection = e.backend->openInput(
            e.info.name, [this](const uint8_t* b, size_t n, int64_t ms) { receive(b, n, ms); });
    }

    void close() {
        if (!connection) return;
        if (closing) closing();
        started.store(false, std::memory_order_release);
        connection.reset();
        queue.clear();
    }

    // GUI thread: one line the first time messages were lost since the open.
    void reportOverflow() {
        if (overflowLogged || queue.dropped() == 0) return;
        overflowLogged = true;
        logLine("MIDI input: the queue was full; incoming messages were dropped");
    }

    DeviceCatalog& catalog;
    std::vector<DeviceEntry> list;
    bool listTaken = false;
    InputQueue queue;
    std::array<std::atomic<bool>, 256> accept;
    std::atomic<bool> started{false};
    // Read by the device thread; replaced only while the port is closed.
    std::function<void()> wake;
    std::function<void()> closing;
    std::unique_ptr<InputConnection> connection;
    bool overflowLogged = false;
};

MidiInputPort::MidiInputPort(DeviceCatalog& catalog) : impl_(std::make_unique<Impl>(catalog)) {}

MidiInputPort::~MidiInputPort() {
    impl_->close();
}

int MidiInputPort::DeviceCount() {
    impl_->list = impl_->catalog.inputs();
    impl_->listTaken = true;
    return static_cast<int>(impl_->list.size());
}

std::string MidiInputPort::DeviceName() const {
    return impl_->entry(deviceId_).info.name;
}

int MidiInputPort::State() const {
    if (!impl_->connection) return 0;
    return impl_->started.load(std::memory_order_relaxed) ? 2 : 1;
}

void MidiInputPort::setAction(int code) {
    switch (code) {
    case 1:
        impl_->open(deviceId_);
        return;
    case 2:
        impl_->close();
        return;
    case 4:
        if (!impl_->connection) throw Error("MIDI input: cannot start a port that is not open");
        impl_->started.store(true, std::memory_order_release);
        return;
    case 5:
        impl_->started.store(false, std::memory_order_release);
        return;
    case 6:
        impl_->queue.pop();
        return;
    default:
        throw Error("MIDI input: unknown command " + std::to_string(code));
    }
}

int MidiInputPort::MessageCount() const {
    impl_->queue.draining();
    impl_->reportOverflow();
    return static_cast<int>(impl_->queue.size());
}

int16_t MidiInputPort::Message() const {
    return impl_->queue.size() ? impl_->queue.front().status : 0;
}

int16_t MidiInputPort::Data1() const {
    return impl_->queue.size() ? impl_->queue.front().data1 : 0;
}

int16_t MidiInputPort::Data2() const {
    return impl_->queue.size() ? impl_->queue.front().data2 : 0;
}

int32_t MidiInputPort::TimeStamp() const {
    // With nothing queued the reading is "now", so a reference time taken on
    // an empty queue still lies on the messages' clock.
    return impl_->queue.size() ? impl_->queue.front().timeStamp : static_cast<int32_t>(steadyMs());
}

bool MidiInputPort::Accept(int status) const {
    if (status < 0 || status > 255) return false;
    return impl_->accept[static_cast<size_t>(status)].load(std::memory_order_relaxed);
}

void MidiInputPort::setAccept(int status, bool accept) {
    if (status < 0 || status > 255)
        throw Error("MIDI input: no status value " + std::to_string(status));
    // A channel message's status for channel 1 names the whole kind (224 is
    // pitch bend), so it sets all sixteen channels; any other value only itself.
    const bool wholeKind = status >= 0x80 && status < 0xF0 && (status & 0x0F) == 0;
    const int last = wholeKind ? status + 15 : status;
    for (int s = status; s <= last; ++s)
        impl_->accept[static_cast<size_t>(s)].store(accept, std::memory_order_relaxed);
}

void MidiInputPort::setWakeHandler(std::function<void()> wake) {
    if (impl_->connection)
        throw Error("MIDI input: the wake handler can only change while the port is closed");
    impl_->wake = std::move(wake);
}

void MidiInputPort::setClosingHandler(std::function<void()> closing) {
    impl_->closing = std::move(closing);
}

uint64_t MidiInputPort::DroppedCount() const {
    return impl_->queue.dropped();
}

} // namespace corvala::live
