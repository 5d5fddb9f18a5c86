/*
 * Schedules a JACK cycle's outgoing MIDI. Messages posted from other threads come through a
 * mailbox into the timed queue, and each is written to the output buffer at the frame its instant
 * maps to. What the buffer cannot take waits, in order, in a ring backlog for later cycles. run,
 * once per cycle, drains the backlog, takes in the mailbox, hands each input event to the sink
 * with what is due by then, and writes what falls due before the cycle ends. A generation counter
 * lets clearTimed drop queued messages without touching the queues.
 */
#include "engine/live/jack/midi_cycle.h"

#include <algorithm>

#include "engine/live/delivery_losses.h"

namespace corvala::live {

namespace {
// Set while this thread dispatches a cycle's input events.
thread_local const MidiCycle* tlsDispatching = nullptr;
} // namespace

// True only on the thread inside this cycle's input dispatch.
bool MidiCycle::dispatching() const {
    return tlsDispatching == this;
}

bool MidiCycle::post(const uint8_t* bytes, size_t length, int64_t atUs) {
    // A post from inside the sink skips the mailbox and goes out at the frame of the event being
    // handled.
    if (dispatching()) {
        write(cycleOffset_, bytes, length);
        return true;
    }
    return mailbox_.push(bytes, length, atUs, generation_.load());
}

void MidiCycle::clearTimed() {
    // Frees nothing here: items stamped with an older generation are released when takeIn or
    // writeDueBefore meets them.
    generation_.fetch_add(1);
}

void MidiCycle::reset() {
    MidiMailbox::Item stale;
    while (mailbox_.pop(stale))
        mailbox_.release(stale);
    for (; backlogSize_ > 0; --backlogSize_, backlogHead_ = (backlogHead_ + 1) % kBacklog)
        mailbox_.release(backlog_[backlogHead_]);
    timed_.clear(mailbox_);
}

void MidiCycle::takeIn() {
    // Read once per cycle, so the whole cycle judges clearing against one generation.
    seenGeneration_ = generation_.load();
    MidiMailbox::Item item;
    while (mailbox_.pop(item)) {
        if (MidiMailbox::cleared(item, seenGeneration_)) {
            mailbox_.release(item);
        } else if (timed_.full()) {
            mailbox_.release(item);
            countDeliveryLoss(DeliveryLoss::QueueFull);
        } else {
            timed_.push(item);
        }
    }
}

void MidiCycle::writeDueBefore(uint32_t end) {
    while (!timed_.empty()) {
        // One cleared waits for its instant before it is dropped.
        const int64_t at = timed_.top().atUs;
        // A past instant gives a negative offset, written at frame 0 below. With frameAt giving
        // cycleFirst_ + 300 and end 256, the item stays queued for a later cycle.
        const auto offset = at <= 0 ? 0 : static_cast<int32_t>(clock_->frameAt(at) - cycleFirst_);
        if (offset >= static_cast<int32_t>(end)) return;
        MidiMailbox::Item item = timed_.pop();
        if (MidiMailbox::cleared(item, seenGeneration_))
            mailbox_.release(item);
        else
            writeItem(static_cast<uint32_t>(std::max(offset, 0)), item);
    }
}

// Writes the item or keeps it in the backlog; gives its block back once it
// is out or dropped.
void MidiCycle::writeItem(uint32_t offset, MidiMailbox::Item& item) {
    if (item.length > maxEvent_) {
        countDeliveryLoss(DeliveryLoss::TooLarge);
        mailbox_.release(item);
        return;
    }
    // A cycle's events go out in frame order.
    offset = std::max(offset, lastOffset_);
    // Once a write has failed, later items join the backlog instead, so none overtakes an earlier
    // one.
    if (!blocked_ && out_->write(offset, mailbox_.bytesOf(item), item.length)) {
        lastOffset_ = offset;
        mailbox_.release(item);
        return;
    }
    // The buffer is full: this and everything after it waits, in order.
    blocked_ = true;
    if (backlogSize_ == kBacklog) {
        countDeliveryLoss(DeliveryLoss::QueueFull);
        mailbox_.release(item);
        return;
    }
    backlog_[(backlogHead_ + backlogSize_++) % kBacklog] = item;
}

void MidiCycle::write(uint32_t offset, const uint8_t* bytes, size_t length) {
    if (length > maxEvent_) {
        countDeliveryLoss(DeliveryLoss::TooLarge);
        return;
    }
    offset = std::max(offset, lastOffset_);
    if (!blocked_ && out_->write(offset, bytes, length)) {
        lastOffset_ = offset;
        return;
    }
    MidiMailbox::Item item;
    // hold copies the bytes into a block so the message can wait in the backlog.
    if (mailbox_.hold(bytes, length, item)) writeItem(offset, item);
}

void MidiCycle::run(uint32_t frames, uint32_t first, const MidiBuffer* in, MidiBuffer& out,
                    const InputCallback* sink, const CycleClock& clock) {
    out_ = &out;
    clock_ = &clock;
    maxEvent_ = out.maxEventSize();
    blocked_ = false;
    cycleOffset_ = 0;
    lastOffset_ = 0;
    cycleFirst_ = first;
    // What waited from earlier cycles goes first, in order.
    while (backlogSize_ > 0) {
        MidiMailbox::Item& item = backlog_[backlogHead_];
        // Backlogged items are already late, so they go at frame 0.
        if (!out.write(0, mailbox_.bytesOf(item), item.length)) {
            blocked_ = true;
            break;
        }
        mailbox_.release(item);
        backlogHead_ = (backlogHead_ + 1) % kBacklog;
        --backlogSize_;
    }
    takeIn();

    if (sink && in) {
        tlsDispatching = this;
        const uint32_t count = in->count();
        for (uint32_t i = 0; i < count; ++i) {
            MidiEvent e;
            if (!in->read(i, e)) continue;
            // The bound e.offset + 1 writes messages due at the event's own frame before its sink
            // runs.
            writeDueBefore(e.offset + 1);
            cycleOffset_ = e.offset;
            const uint32_t frame = first + e.offset;
            const Arrival arrival{clock.steadyUsAt(frame) / 1000, frame, clock.frameRate(),
                                  clock.frameClock()};
            (*sink)(e.bytes, e.length, arrival);
        }
        tlsDispatching = nullptr;
    }
    // Whatever falls due in the rest of the cycle goes out after the last input event.
    writeDueBefore(frames);
}

} // namespace corvala::live
