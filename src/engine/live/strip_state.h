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

// Two copies of the state, each a sequence lock over plain atomic values: one
// writer, readers that never allocate and never wait for the writer. The
// writer writes one copy and then the other, so a reader that finds one
// being written (the window preempted mid-publish) reads the other, whole:
// the last complete snapshot or the new one.
class StripStateCell {
  public:
    StripStateCell() { publish(StripState{}); }

    // GUI thread (the only writer).
    void publish(const StripState& state);
    // Any thread, lock-free.
    StripState read() const;

  private:
    struct Copy {
        std::atomic<uint64_t> sequence{0};
        std::array<std::atomic<double>, kStrips> offset{};
        std::array<std::atomic<bool>, kStrips> active{};
        std::atomic<int> capo{0};
        std::atomic<bool> through{false};

        void write(const StripState& state);
        // False when a write overlapped the read.
        bool read(StripState& state) const;
    };
    std::array<Copy, 2> copies_;
};

} // namespace corvala::live
