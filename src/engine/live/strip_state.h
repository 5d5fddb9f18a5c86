#pragma once
// What the retune needs of the window's channel strips, as one value, and the
// cell through which the window publishes it to the threads that retune.
#include <array>
#include <atomic>
#include <cstdint>

namespace corvala::live {

constexpr int kStrips = 16;

struct StripState {
    std::array<double, kStrips> offset{};
    std::array<bool, kStrips> active{};
    int capo = 0;
    // Pitch bend, controllers and pressure of an active strip go out too.
    bool through = false;

    bool anyActive() const {
        for (bool a : active)
            if (a) return true;
        return false;
    }
};

// A sequence lock over plain atomic values: one writer, readers that never
// wait on it and never allocate. A reader that overlaps a publish reads again.
class StripStateCell {
  public:
    StripStateCell() { publish(StripState{}); }

    // GUI thread (the only writer).
    void publish(const StripState& state);
    // Any thread, lock-free.
    StripState read() const;

  private:
    std::atomic<uint64_t> sequence_{0};
    std::array<std::atomic<double>, kStrips> offset_{};
    std::array<std::atomic<bool>, kStrips> active_{};
    std::atomic<int> capo_{0};
    std::atomic<bool> through_{false};
};

} // namespace corvala::live
