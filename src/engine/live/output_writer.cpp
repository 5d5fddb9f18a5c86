/*
 * Runs one writer thread per output. post() pushes into the mailbox, stamped with the current drop
 * round. Each pass of run() moves mailbox items into the due heap, writes those whose instant has
 * come, then acknowledges the round and flush count it began with. drop() and flush() on the GUI
 * thread bump a counter, wake the writer and wait for that acknowledgement.
 */
#include "engine/live/output_writer.h"

#include "core/steady_ms.h"
#include "core/thread_name.h"
#include "engine/live/delivery_losses.h"
#include "engine/live/realtime_priority.h"

namespace corvala::live {

OutputWriter::OutputWriter(Write write) : write_(std::move(write)) {
    thread_ = std::thread([this] {
        nameThisThread("corvala-writer");
        run();
    });
}

OutputWriter::~OutputWriter() {
    stopping_.store(true);
    wake_.release();
    thread_.join();
    MidiMailbox::Item item;
    while (mailbox_.pop(item))
        mailbox_.release(item);
    due_.clear(mailbox_);
}

bool OutputWriter::post(const uint8_t* bytes, size_t length,
                        std::chrono::steady_clock::time_point when) {
    if (!mailbox_.push(bytes, length, steadyUsOf(when), generation_.load())) return false;
    wake_.release();
    return true;
}

void OutputWriter::drop() {
    // The round after this call's increment; items stamped earlier count as cleared. For example,
    // generation 3 becomes 4, and the wait ends once the writer stores 4.
    const uint32_t round = generation_.fetch_add(1) + 1;
    wake_.release();
    // The writer acknowledges between writes, so nothing of before is
    // written once this returns.
    for (uint32_t seen = dropped_.load(); static_cast<int32_t>(seen - round) < 0;
         seen = dropped_.load())
        dropped_.wait(seen);
}

void OutputWriter::flush() {
    const uint64_t asked = flushAsked_.fetch_add(1) + 1;
    wake_.release();
    for (uint64_t seen = flushed_.load(); seen < asked; seen = flushed_.load())
        flushed_.wait(seen);
}

void OutputWriter::takeIn(uint32_t generation) {
    MidiMailbox::Item item;
    while (mailbox_.pop(item)) {
        // Items of an earlier round are released unwritten and not counted; only live items that
        // find the heap full count as a loss.
        if (!MidiMailbox::cleared(item, generation) && !due_.full()) {
            due_.push(item);
            continue;
        }
        if (!MidiMailbox::cleared(item, generation)) countDeliveryLoss(DeliveryLoss::QueueFull);
        mailbox_.release(item);
    }
}

void OutputWriter::run() {
    preferRealtimeScheduling();
    for (;;) {
        // Read before taking in, so a flush asked during this pass is acknowledged only by the
        // next one.
        const uint64_t asked = flushAsked_.load();
        const uint32_t generation = generation_.load();
        takeIn(generation);
        const int64_t now = steadyUsOf(std::chrono::steady_clock::now());
        while (!due_.empty() && due_.top().atUs <= now) {
            MidiMailbox::Item item = due_.pop();
            if (!MidiMailbox::cleared(item, generation))
                write_(mailbox_.bytesOf(item), item.length);
            mailbox_.release(item);
        }
        dropped_.store(generation);
        dropped_.notify_all();
        flushed_.store(asked);
        flushed_.notify_all();
        if (stopping_.load()) break;
        // Sleeps until a post, drop or flush wakes it, or, with items waiting, until the earliest
        // is due.
        if (due_.empty())
            wake_.acquire();
        else
            (void)wake_.try_acquire_until(steadyInstantOfUs(due_.top().atUs));
    }
    // A drop() or flush() asked after the last pass returns too.
    dropped_.store(generation_.load() + 0x40000000u);
    dropped_.notify_all();
    flushed_.store(~uint64_t{0});
    flushed_.notify_all();
}

} // namespace corvala::live
