#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "core/error.h"
#include "core/short_message.h"
#include "engine/live/midi_ports.h"
#include "engine/live/sounding_notes.h"

namespace corvala::live {

struct MidiOutputPort::Impl {
    explicit Impl(DeviceCatalog& c) : catalog(c) {}

    const std::vector<DeviceEntry>& devices() {
        if (!listTaken) {
            list = catalog.outputs();
            listTaken = true;
        }
        return list;
    }

    // Entry 0 of the list is device id -1.
    const DeviceEntry& entry(int id) {
        const auto& all = devices();
        if (id < -1 || id + 1 >= static_cast<int>(all.size()))
            throw Error("MIDI output: there is no output device with id " + std::to_string(id));
        return all[static_cast<size_t>(id + 1)];
    }

    void open(int id) {
        if (connection) return;
        const DeviceEntry& e = entry(id);
        connection = e.backend->openOutput(e.info.name);
        live.store(connection.get());
        started = false;
        origin = OutputConnection::Clock::now();
    }

    void close() {
        if (!connection) return;
        clearTimed();
        releaseSounding();
        // No sender of another thread may still hold the connection.
        live.store(nullptr);
        while (users.load() > 0)
            std::this_thread::yield();
        connection.reset();
        started = false;
    }

    void releaseSounding() {
        for (const ShortMessage& m : sounding.releaseAll())
            send(m);
    }

    // Any thread: one message to the output at once, without a lock.
    void send(const ShortMessage& m) {
        // Announce the use before looking, so close() sees it (both seq_cst).
        users.fetch_add(1);
        if (OutputConnection* c = live.load()) {
            c->post(m.bytes.data(), m.length);
            sounding.sent(m);
        }
        users.fetch_sub(1);
    }

    void sendAt(double ms, const ShortMessage& m) {
        const auto at = origin + std::chrono::duration_cast<OutputConnection::Clock::duration>(
                                     std::chrono::duration<double, std::milli>(ms));
        connection->post(m.bytes.data(), m.length, at);
        takeSounded(OutputConnection::Clock::now());
        timed.emplace_back(at, m);
    }

    // GUI thread: the timed messages whose instant has passed are sounding.
    void takeSounded(OutputConnection::Clock::time_point now) {
        std::erase_if(timed, [&](const auto& t) {
            if (t.first > now) return false;
            sounding.sent(t.second);
            return true;
        });
    }

    // Timed messages dropped before their instant never sounded.
    void clearTimed() {
        if (!connection) return;
        connection->dropQueued();
        takeSounded(OutputConnection::Clock::now());
        timed.clear();
    }

    DeviceCatalog& catalog;
    std::vector<DeviceEntry> list;
    bool listTaken = false;
    std::unique_ptr<OutputConnection> connection; // replaced on the GUI thread only
    std::atomic<OutputConnection*> live{nullptr}; // what other threads send to
    std::atomic<int> users{0};                    // senders holding live
    SoundingNotes sounding;
    // Timed messages not yet known to have sounded, with their instants.
    std::vector<std::pair<OutputConnection::Clock::time_point, ShortMessage>> timed;
    bool started = false;
    OutputConnection::Clock::time_point origin; // Time 0: the open or the last start
};

MidiOutputPort::MidiOutputPort(DeviceCatalog& catalog) : impl_(std::make_unique<Impl>(catalog)) {}

MidiOutputPort::~MidiOutputPort() {
    impl_->close();
}

int MidiOutputPort::DeviceCount() {
    impl_->list = impl_->catalog.outputs();
    impl_->listTaken = true;
    return std::max(0, static_cast<int>(impl_->list.size()) - 1);
}

int MidiOutputPort::DeviceCountKeeping(const std::string& kept) {
    impl_->list = keepingVanished(impl_->catalog.outputs(), impl_->list, kept);
    impl_->listTaken = true;
    return std::max(0, static_cast<int>(impl_->list.size()) - 1);
}

bool MidiOutputPort::DeviceAvailable() const {
    return impl_->entry(deviceId_).available;
}

std::string MidiOutputPort::DeviceName() const {
    return impl_->entry(deviceId_).info.name;
}

int MidiOutputPort::State() const {
    if (!impl_->connection) return 0;
    return impl_->started ? 2 : 1;
}

void MidiOutputPort::setAction(int code) {
    const midi::Message current{message_, data1_, data2_};
    switch (code) {
    case 1:
        return open();
    case 2:
        return close();
    case 3:
        return handOver();
    case 4:
        return start();
    case 5:
        return stop();
    case 6:
        return sendAt(time_, current);
    case 7:
        return sendNow(current);
    default:
        throw Error("MIDI output: unknown command " + std::to_string(code));
    }
}

void MidiOutputPort::open() {
    impl_->open(deviceId_);
}

void MidiOutputPort::close() {
    impl_->close();
}

void MidiOutputPort::handOver() {
    // Nothing of ours may keep sounding on a device another player takes.
    if (!impl_->connection) return;
    impl_->clearTimed();
    impl_->releaseSounding();
}

void MidiOutputPort::start() {
    if (!impl_->connection) throw Error("MIDI output: cannot start a port that is not open");
    impl_->started = true;
    impl_->origin = OutputConnection::Clock::now();
}

void MidiOutputPort::stop() {
    impl_->clearTimed();
    impl_->started = false;
}

namespace {
// 255 is a system reset on the wire, but from a MIDI file it marks a meta
// event: never pass it to a device.
std::optional<ShortMessage> wireMessage(midi::Message m) {
    if (m.status == 0xFF) return std::nullopt;
    return encodeShortMessage(m.status, m.data1, m.data2);
}
} // namespace

void MidiOutputPort::sendNow(midi::Message m) {
    if (!impl_->connection) return;
    if (const auto wire = wireMessage(m)) impl_->send(*wire);
}

void MidiOutputPort::sendAt(double ms, midi::Message m) {
    if (!impl_->connection) return;
    if (const auto wire = wireMessage(m)) impl_->sendAt(ms, *wire);
}

void MidiOutputPort::sendFromInput(midi::Message m) {
    if (const auto wire = wireMessage(m)) impl_->send(*wire);
}

int MidiOutputPort::VolumeSupport() const {
    return impl_->connection && impl_->connection->volumeSupported() ? 1 : 0;
}

bool MidiOutputPort::VolumeAvailable() const {
    return VolumeSupport() != 0;
}

int32_t MidiOutputPort::VolumeLeft() const {
    return VolumeSupport() ? impl_->connection->volumeLeft() : 0;
}

int32_t MidiOutputPort::VolumeRight() const {
    return VolumeSupport() ? impl_->connection->volumeRight() : 0;
}

namespace {
uint16_t volumeValue(int32_t v) {
    return static_cast<uint16_t>(std::clamp(v, 0, 65535));
}
} // namespace

// Without an open device that has volume there is nothing to set; the write
// is ignored rather than failing the slider that made it.
void MidiOutputPort::setVolumeLeft(int32_t volume) {
    if (VolumeSupport())
        impl_->connection->setVolume(volumeValue(volume), impl_->connection->volumeRight());
}

void MidiOutputPort::setVolumeRight(int32_t volume) {
    if (VolumeSupport())
        impl_->connection->setVolume(impl_->connection->volumeLeft(), volumeValue(volume));
}

} // namespace corvala::live
