/*
 * Plays messages into the synthesizer at their frames and renders audio between them. Other
 * threads' posts go through the mailbox into a heap ordered by instant, while posts made during
 * the input dispatch go into a per-cycle array at the dispatch's frame. render() merges the two in
 * frame order, rendering up to each message before playing it. A generation bumped by clearTimed()
 * marks older timed messages as cleared.
 */
#include "engine/live/jack/synth_render.h"

#include <algorithm>

#include "engine/live/delivery_losses.h"

namespace corvala::live {

void SynthRender::post(const MidiCycle& cycle, const uint8_t* bytes, size_t length, int64_t atUs) {
    if (length == 0) return;
    if (!cycle.dispatching()) {
        mailbox_.push(bytes, length, atUs, generation_.load());
        return;
    }
    // The live rule sends short messages only; the synthesizer plays no other.
    if (eventCount_ == kEvents || length > 3) {
        countDeliveryLoss(length > 3 ? DeliveryLoss::TooLarge : DeliveryLoss::QueueFull);
        return;
    }
    CycleEvent& e = events_[eventCount_++];
    e.offset = cycle.offset();
    e.length = static_cast<uint8_t>(length);
    std::copy(bytes, bytes + length, e.bytes.begin());
}

void SynthRender::clearTimed() {
    generation_.fetch_add(1);
}

void SynthRender::reset() {
    MidiMailbox::Item stale;
    while (mailbox_.pop(stale))
        mailbox_.release(stale);
    timed_.clear(mailbox_);
}

void SynthRender::takeIn() {
    // It is read once per cycle, so every timed message taken in and played this cycle is judged
    // against the same clearTimed() round.
    seenGeneration_ = generation_.load();
    MidiMailbox::Item item;
    while (mailbox_.pop(item)) {
        // Cleared messages, and those that find the heap full, are released; only the latter count
        // as losses.
        if (!MidiMailbox::cleared(item, seenGeneration_) && !timed_.full()) {
            timed_.push(item);
            continue;
        }
        if (!MidiMailbox::cleared(item, seenGeneration_))
            countDeliveryLoss(DeliveryLoss::QueueFull);
        mailbox_.release(item);
    }
}

// Messages in frame order (another thread's first at one frame), each before
// the frames from its own on.
bool SynthRender::render(uint32_t frames, uint32_t first, const CycleClock& clock, float* left,
                         float* right) {
    JackAudioSource* synth = synth_.load();
    takeIn();
    if (!synth || !left || !right) {
        timed_.clear(mailbox_);
        eventCount_ = 0;
        return false;
    }
    auto timedOffset = [&] {
        const int64_t at = timed_.top().atUs;
        // Frames are unsigned and wrap, so the difference is taken as signed. For example, frameAt
        // 990 with first 1000 gives -10, which clamps to 0.
        const auto offset = at <= 0 ? 0 : static_cast<int32_t>(clock.frameAt(at) - first);
        return static_cast<uint32_t>(std::max(offset, 0));
    };
    uint32_t done = 0;
    size_t next = 0;
    for (;;) {
        const bool timed = !timed_.empty() && timedOffset() < frames;
        if (!timed && next == eventCount_) break;
        const bool takeTimed =
            timed && (next == eventCount_ || timedOffset() <= events_[next].offset);
        // An input event whose offset lies past the cycle is clamped to frames and played after
        // every frame has rendered.
        const uint32_t at = std::min(takeTimed ? timedOffset() : events_[next].offset, frames);
        if (at > done) {
            synth->render(at - done, left + done, right + done);
            done = at;
        }
        if (takeTimed) {
            MidiMailbox::Item item = timed_.pop();
            if (!MidiMailbox::cleared(item, seenGeneration_))
                synth->play(mailbox_.bytesOf(item), item.length);
            // Released whether played or not, so a long message's block returns to the pool.
            mailbox_.release(item);
        } else {
            synth->play(events_[next].bytes.data(), events_[next].length);
            ++next;
        }
    }
    // Emptied each cycle, so the next dispatch fills the array from the start.
    eventCount_ = 0;
    if (done < frames) synth->render(frames - done, left + done, right + done);
    return true;
}

} // namespace corvala::live
