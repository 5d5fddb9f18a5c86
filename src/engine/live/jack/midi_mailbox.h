#pragma once
// Short messages handed to the JACK process thread by any number of other
// threads: a bounded lock-free queue (one sequence number per cell), so no
// sender ever waits for the process thread and the process thread never waits
// for a sender. Fixed capacity, no allocation after construction.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace corvala::live {

class MidiMailbox {
  public:
    struct Item {
        std::array<uint8_t, 3> bytes{};
        uint8_t length = 0;
        uint32_t generation = 0; // timed sends: the clearTimed() round it belongs to
        int64_t atUs = 0;        // timed sends: when, on steadyMs()'s clock
    };
    static constexpr size_t capacity = 4096; // a power of two

    MidiMailbox();
    // Any thread; false when full.
    bool push(const uint8_t* bytes, size_t length, int64_t atUs = 0, uint32_t generation = 0);
    // The single consumer; false when empty.
    bool pop(Item& item);

  private:
    struct Cell {
        std::atomic<size_t> sequence{0};
        Item item;
    };
    std::unique_ptr<Cell[]> cells_;
    alignas(64) std::atomic<size_t> enqueue_{0};
    alignas(64) std::atomic<size_t> dequeue_{0};
};

} // namespace corvala::live
