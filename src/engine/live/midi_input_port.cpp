#include <vector>

#include "core/error.h"
#include "core/guard.h"
#include "core/short_message.h"
#include "core/steady_ms.h"
#include "engine/live/input_queue.h"
#include "engine/live/midi_ports.h"
#include "engine/live/retuner.h"

namespace corvala::live {

struct MidiInputPort::Impl {
    explicit Impl(DeviceCatalog& c) : catalog(c) {
        for (auto& a : accept)
            a.store(true, std::memory_order_relaxed);
    }

    // Device thread: filter, retune and send at once, then queue a copy for
    // the window and wake it once per burst.
    void receive(const uint8_t* bytes, size_t length, const Arrival& arrival) {
        if (!started.load(std::memory_order_acquire) || length == 0 || length > 3) return;
        const uint8_t status = bytes[0];
        if (shortMessageLength(status) == 0 || !accept[status].load(std::memory_order_relaxed))
            return;
        QueuedMessage copy{status,
                           length > 1 ? bytes[1] : uint8_t{0},
                           length > 2 ? bytes[2] : uint8_t{0},
                           arrival,
                           0,
                           true};
        copy.shownData1 = copy.data1;
        // A foot control's message goes to the window only, never on.
        if (foot) copy.foot = static_cast<int8_t>(foot->take({status, copy.data1, copy.data2}));
        if (copy.foot != kFootNotBound) {
            copy.recorded = false;
        } else if (out) {
            const auto outcome =
                retuner.handle(strips->read(), midi::Message{status, copy.data1, copy.data2});
            for (int i = 0; i < outcome.count; ++i) {
                const midi::Message& m = outcome.send[static_cast<size_t>(i)];
                // An offset can push a note off the wire's range: counted for
                // the window, which reports it; this thread never logs.
                if (m.data1 < 0 || m.data1 > midi::kMaxData) {
                    if (m.startsNote()) outOfRange.fetch_add(1, std::memory_order_relaxed);
                    continue;
                }
                out->sendFromInput(m);
                copy.sent = true;
            }
            copy.shownData1 = outcome.shown.data1;
            copy.recorded = outcome.recorded;
        }
        queue.push(copy);
        // Also on JACK's realtime thread: the only system call there is this
        // one write to an eventfd, on the edge from a drained queue to one
        // holding copies (see InputQueue::claimWake), so a window at rest
        // sleeps instead of looking on a timer.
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
        connection =
            e.backend->openInput(e.info.name, [this](const uint8_t* b, size_t n, const Arrival& a) {
                receive(b, n, a);
            });
    }

    void close() {
        if (!connection) return;
        started.store(false, std::memory_order_release);
        // Once the connection is gone no device thread touches the retuner.
        connection.reset();
        queue.clear();
        if (out) retuner.releaseAll([this](midi::Message m) { out->sendNow(m); });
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
    MidiOutputPort* out = nullptr;
    const StripStateCell* strips = nullptr;
    const FootControlCell* foot = nullptr;
    Retuner retuner;
    std::unique_ptr<InputConnection> connection;
    bool overflowLogged = false;
    std::atomic<uint64_t> outOfRange{0};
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

int MidiInputPort::DeviceCountKeeping(const std::string& kept) {
    impl_->list = keepingVanished(impl_->catalog.inputs(), impl_->list, kept);
    impl_->listTaken = true;
    return static_cast<int>(impl_->list.size());
}

bool MidiInputPort::DeviceAvailable() const {
    return impl_->entry(deviceId_).available;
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
        return open();
    case 2:
        return close();
    case 4:
        return start();
    case 5:
        return stop();
    case 6:
        return dropHead();
    default:
        throw Error("MIDI input: unknown command " + std::to_string(code));
    }
}

void MidiInputPort::open() {
    impl_->open(deviceId_);
}

void MidiInputPort::close() {
    impl_->close();
}

void MidiInputPort::start() {
    if (!impl_->connection) throw Error("MIDI input: cannot start a port that is not open");
    impl_->started.store(true, std::memory_order_release);
}

void MidiInputPort::stop() {
    impl_->started.store(false, std::memory_order_release);
}

void MidiInputPort::dropHead() {
    impl_->queue.pop();
}

void MidiInputPort::route(MidiOutputPort& out, const StripStateCell& strips) {
    if (impl_->connection)
        throw Error("MIDI input: the route can only change while the port is closed");
    impl_->out = &out;
    impl_->strips = &strips;
}

void MidiInputPort::takeFootControls(const FootControlCell& foot) {
    if (impl_->connection)
        throw Error("MIDI input: the foot controls can only change while the port is closed");
    impl_->foot = &foot;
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

int16_t MidiInputPort::SentData1() const {
    return impl_->queue.size() ? impl_->queue.front().shownData1 : 0;
}

bool MidiInputPort::Sent() const {
    return impl_->queue.size() ? impl_->queue.front().sent : false;
}

int MidiInputPort::FootControl() const {
    return impl_->queue.size() ? impl_->queue.front().foot : kFootNotBound;
}

bool MidiInputPort::Recorded() const {
    return impl_->queue.size() ? impl_->queue.front().recorded : true;
}

int64_t MidiInputPort::TimeStamp() const {
    return HeadArrival().ms;
}

Arrival MidiInputPort::HeadArrival() const {
    // With nothing queued the reading is "now", so a reference time taken on
    // an empty queue still lies on the messages' clock.
    return impl_->queue.size() ? impl_->queue.front().arrival : Arrival{steadyMs()};
}

bool MidiInputPort::Accept(int status) const {
    if (status < 0 || status > 255) return false;
    return impl_->accept[static_cast<size_t>(status)].load(std::memory_order_relaxed);
}

void MidiInputPort::setAccept(int status, bool accept) {
    if (status < 0 || status > 255)
        throw Error("MIDI input: no status value " + std::to_string(status));
    // A channel message's status for channel 1 names the whole kind (pitch
    // bend's sets all sixteen channels); any other value only itself.
    const bool wholeKind = midi::isChannelStatus(status) && midi::channelOf(status) == 0;
    const int last = wholeKind ? status + midi::kChannels - 1 : status;
    for (int s = status; s <= last; ++s)
        impl_->accept[static_cast<size_t>(s)].store(accept, std::memory_order_relaxed);
}

void MidiInputPort::setWakeHandler(std::function<void()> wake) {
    if (impl_->connection)
        throw Error("MIDI input: the wake handler can only change while the port is closed");
    impl_->wake = std::move(wake);
}

uint64_t MidiInputPort::DroppedCount() const {
    return impl_->queue.dropped();
}

uint64_t MidiInputPort::NotesOutOfRange() const {
    return impl_->outOfRange.load(std::memory_order_relaxed);
}

} // namespace corvala::live
