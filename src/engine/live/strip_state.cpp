#include "engine/live/strip_state.h"

namespace corvala::live {

void StripStateCell::Copy::write(const StripState& state) {
    const uint64_t s = sequence.load(std::memory_order_relaxed);
    // Odd while writing; the release fence keeps the values after the mark.
    sequence.store(s + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    for (int i = 0; i < kStrips; ++i) {
        offset[i].store(state.offset[i], std::memory_order_relaxed);
        active[i].store(state.active[i], std::memory_order_relaxed);
    }
    capo.store(state.capo, std::memory_order_relaxed);
    through.store(state.through, std::memory_order_relaxed);
    sequence.store(s + 2, std::memory_order_release);
}

bool StripStateCell::Copy::read(StripState& state) const {
    const uint64_t before = sequence.load(std::memory_order_acquire);
    if (before & 1) return false;
    for (int i = 0; i < kStrips; ++i) {
        state.offset[i] = offset[i].load(std::memory_order_relaxed);
        state.active[i] = active[i].load(std::memory_order_relaxed);
    }
    state.capo = capo.load(std::memory_order_relaxed);
    state.through = through.load(std::memory_order_relaxed);
    // The acquire fence keeps the value loads before the second check.
    std::atomic_thread_fence(std::memory_order_acquire);
    return sequence.load(std::memory_order_relaxed) == before;
}

void StripStateCell::publish(const StripState& state) {
    // One copy after the other: while either is being written, the other
    // holds a whole snapshot.
    copies_[0].write(state);
    copies_[1].write(state);
}

StripState StripStateCell::read() const {
    StripState state;
    // A copy fails only while the writer is writing it, and then the other is
    // whole: a writer stopped mid-write never holds a reader up. Both fail in
    // one round only when the writer went on from one to the other meanwhile.
    for (;;)
        for (const Copy& copy : copies_)
            if (copy.read(state)) return state;
}

} // namespace corvala::live
