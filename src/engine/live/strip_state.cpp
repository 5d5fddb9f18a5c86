#include "engine/live/strip_state.h"

namespace corvala::live {

void StripStateCell::publish(const StripState& state) {
    const uint64_t s = sequence_.load(std::memory_order_relaxed);
    // Odd while writing; the release fence keeps the values after the mark.
    sequence_.store(s + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    for (int i = 0; i < kStrips; ++i) {
        offset_[i].store(state.offset[i], std::memory_order_relaxed);
        active_[i].store(state.active[i], std::memory_order_relaxed);
    }
    capo_.store(state.capo, std::memory_order_relaxed);
    through_.store(state.through, std::memory_order_relaxed);
    sequence_.store(s + 2, std::memory_order_release);
}

StripState StripStateCell::read() const {
    StripState state;
    for (;;) {
        const uint64_t before = sequence_.load(std::memory_order_acquire);
        if (before & 1) continue;
        for (int i = 0; i < kStrips; ++i) {
            state.offset[i] = offset_[i].load(std::memory_order_relaxed);
            state.active[i] = active_[i].load(std::memory_order_relaxed);
        }
        state.capo = capo_.load(std::memory_order_relaxed);
        state.through = through_.load(std::memory_order_relaxed);
        // The acquire fence keeps the value loads before the second check.
        std::atomic_thread_fence(std::memory_order_acquire);
        if (sequence_.load(std::memory_order_relaxed) == before) return state;
    }
}

} // namespace corvala::live
