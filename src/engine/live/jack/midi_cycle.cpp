#include "engine/live/jack/midi_cycle.h"

#include <algorithm>

namespace corvala::live {

namespace {
// Set while this thread dispatches a cycle's input events.
thread_local const MidiCycle* tlsDispatching = nullptr;
} // namespace

bool MidiCycle::dispatching() const {
    return tlsDispatching == this;
}

void MidiCycle::send(const uint8_t* bytes, size_t length) {
    if (dispatching()) {
        write(cycleOffset_, bytes, length);
        return;
    }
    if (!mailbox_.push(bytes, length)) lost_.fetch_add(1, std::memory_order_relaxed);
}

bool MidiCycle::sendAt(int64_t steadyUs, const uint8_t* bytes, size_t length) {
    return timedMailbox_.push(bytes, length, steadyUs, timedGeneration_.load());
}

void MidiCycle::clearTimed() {
    timedGeneration_.fetch_add(1);
}

void MidiCycle::reset() {
    MidiMailbox::Item stale;
    while (mailbox_.pop(stale) || timedMailbox_.pop(stale)) {
    }
    backlogSize_ = 0;
    timedCount_ = 0;
}

// The heap of timed sends holds the soonest first, in sending order at one
// frame.
bool MidiCycle::later(const Timed& a, const Timed& b) {
    const auto d = static_cast<int32_t>(a.frame - b.frame);
    return d != 0 ? d > 0 : a.order > b.order;
}

void MidiCycle::takeTimed(const CycleClock& clock) {
    const uint32_t generation = timedGeneration_.load();
    if (generation != seenGeneration_) {
        timedCount_ = 0;
        seenGeneration_ = generation;
    }
    MidiMailbox::Item item;
    while (timedCount_ < kTimed && timedMailbox_.pop(item)) {
        if (item.generation != generation) continue;
        timed_[timedCount_++] = {clock.frameAt(item.atUs), timedOrder_++, item};
        std::push_heap(timed_.begin(), timed_.begin() + static_cast<long>(timedCount_), later);
    }
}

void MidiCycle::writeTimedBefore(uint32_t end) {
    while (timedCount_ > 0) {
        const Timed& next = timed_[0];
        const auto offset = static_cast<int32_t>(next.frame - cycleFirst_);
        if (offset >= static_cast<int32_t>(end)) return;
        write(static_cast<uint32_t>(std::max(offset, 0)), next.item.bytes.data(), next.item.length);
        std::pop_heap(timed_.begin(), timed_.begin() + static_cast<long>(timedCount_), later);
        --timedCount_;
    }
}

void MidiCycle::write(uint32_t offset, const uint8_t* bytes, size_t length) {
    // A cycle's events go out in frame order.
    offset = std::max(offset, lastOffset_);
    if (!blocked_ && out_->write(offset, bytes, length)) {
        lastOffset_ = offset;
        return;
    }
    // The buffer is full: this and everything after it waits, in order.
    blocked_ = true;
    if (backlogSize_ == kBacklog) {
        lost_.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    MidiMailbox::Item& item = backlog_[(backlogHead_ + backlogSize_++) % kBacklog];
    item.length = static_cast<uint8_t>(length);
    for (size_t i = 0; i < length && i < 3; ++i)
        item.bytes[i] = bytes[i];
}

void MidiCycle::run(uint32_t frames, uint32_t first, const MidiBuffer* in, MidiBuffer& out,
                    const InputCallback* sink, const CycleClock& clock) {
    out_ = &out;
    blocked_ = false;
    cycleOffset_ = 0;
    lastOffset_ = 0;
    cycleFirst_ = first;
    // What waited from earlier cycles goes first, in order.
    while (backlogSize_ > 0) {
        const MidiMailbox::Item& item = backlog_[backlogHead_];
        if (!out.write(0, item.bytes.data(), item.length)) {
            blocked_ = true;
            break;
        }
        backlogHead_ = (backlogHead_ + 1) % kBacklog;
        --backlogSize_;
    }
    MidiMailbox::Item item;
    while (!blocked_ && mailbox_.pop(item))
        write(0, item.bytes.data(), item.length);
    takeTimed(clock);

    if (sink && in) {
        tlsDispatching = this;
        const uint32_t count = in->count();
        for (uint32_t i = 0; i < count; ++i) {
            MidiEvent e;
            if (!in->read(i, e)) continue;
            writeTimedBefore(e.offset + 1);
            cycleOffset_ = e.offset;
            (*sink)(e.bytes, e.length, clock.steadyUsAt(first + e.offset) / 1000);
        }
        tlsDispatching = nullptr;
    }
    writeTimedBefore(frames);
}

} // namespace corvala::live
