#include <algorithm>
#include <chrono>
#include <mutex>
#include <vector>

#include "core/error.h"
#include "core/short_message.h"
#include "engine/live/midi_ports.h"
#include "engine/live/sounding_notes.h"
#include "engine/live/timed_sender.h"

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
        started = false;
        origin = TimedSender::Clock::now();
    }

    void close() {
        if (!connection) return;
        timer.reset();
        releaseSounding();
        connection.reset();
        started = false;
    }

    void releaseSounding() {
        std::lock_guard lock(sendMutex);
        for (const ShortMessage& m : sounding.releaseAll())
            connection->send(m.bytes.data(), m.length);
    }

    // GUI or timer thread: one message on the wire, whole, never interleaved.
    void send(const ShortMessage& m) {
        std::lock_guard lock(sendMutex);
        connection->send(m.bytes.data(), m.length);
        sounding.sent(m);
    }

    void sendAt(double ms, const ShortMessage& m) {
        if (!timer)
            timer = std::make_unique<TimedSender>([this](const ShortMessage& x) { send(x); });
        timer->schedule(origin + std::chrono::duration_cast<TimedSender::Clock::duration>(
                                     std::chrono::duration<double, std::milli>(ms)),
                        m);
    }

    DeviceCatalog& catalog;
    std::vector<DeviceEntry> list;
    bool listTaken = false;
    std::unique_ptr<OutputConnection> connection; // replaced on the GUI thread only
    std::mutex sendMutex;                         // guards the connection's send and sounding
    SoundingNotes sounding;
    std::unique_ptr<TimedSender> timer; // created by the first timed send
    bool started = false;
    TimedSender::Clock::time_point origin; // Time 0: the open or the last start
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

std::string MidiOutputPort::DeviceName() const {
    return impl_->entry(deviceId_).info.name;
}

int MidiOutputPort::State() const {
    if (!impl_->connection) return 0;
    return impl_->started ? 2 : 1;
}

void MidiOutputPort::setAction(int code) {
    Impl& p = *impl_;
    switch (code) {
    case 1:
        p.open(deviceId_);
        return;
    case 2:
        p.close();
        return;
    case 3: // the device goes to another player: nothing of ours may keep sounding
        if (!p.connection) return;
        if (p.timer) p.timer->clear();
        p.releaseSounding();
        return;
    case 4:
        if (!p.connection) throw Error("MIDI output: cannot start a port that is not open");
        p.started = true;
        p.origin = TimedSender::Clock::now();
        return;
    case 5:
        if (p.timer) p.timer->clear();
        p.started = false;
        return;
    case 6:
    case 7: {
        // Not open: nothing is sent and nothing fails. Values that cannot go
        // on the wire (data outside 0..127, no short status) are dropped.
        if (!p.connection) return;
        const auto message = encodeShortMessage(message_, data1_, data2_);
        // 255 is a system reset on the wire, but from a MIDI file it marks a
        // meta event: never pass it to a device.
        if (!message || message_ == 0xFF) return;
        if (code == 7)
            p.send(*message);
        else
            p.sendAt(time_, *message);
        return;
    }
    default:
        throw Error("MIDI output: unknown command " + std::to_string(code));
    }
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
