#include "engine/live/jack/synth_render.h"

#include <algorithm>

namespace corvala::live {

void SynthRender::send(const MidiCycle& cycle, const uint8_t* bytes, size_t length) {
    if (length == 0) return;
    if (cycle.dispatching() && eventCount_ < kEvents) {
        TimedItem& e = events_[eventCount_++];
        e.offset = cycle.offset();
        e.item.length = static_cast<uint8_t>(std::min<size_t>(length, 3));
        std::copy(bytes, bytes + e.item.length, e.item.bytes.begin());
        return;
    }
    if (!mailbox_.push(bytes, length)) lost_.fetch_add(1, std::memory_order_relaxed);
}

void SynthRender::reset() {
    MidiMailbox::Item stale;
    while (mailbox_.pop(stale)) {
    }
}

// What other threads sent first, then this cycle's messages, each before the
// frames from its own on.
bool SynthRender::render(uint32_t frames, float* left, float* right) {
    JackAudioSource* synth = synth_.load();
    if (!synth || !left || !right) {
        eventCount_ = 0;
        return false;
    }
    MidiMailbox::Item item;
    while (mailbox_.pop(item))
        synth->play(item.bytes.data(), item.length);
    uint32_t done = 0;
    for (size_t i = 0; i < eventCount_; ++i) {
        const TimedItem& e = events_[i];
        const uint32_t at = std::min(e.offset, frames);
        if (at > done) {
            synth->render(at - done, left + done, right + done);
            done = at;
        }
        synth->play(e.item.bytes.data(), e.item.length);
    }
    eventCount_ = 0;
    if (done < frames) synth->render(frames - done, left + done, right + done);
    return true;
}

} // namespace corvala::live
