#pragma once
// Messages of any length handed to one consumer (an output's process
// callback or writer thread) by any number of other threads: a bounded
// lock-free queue (one sequence number per cell). A short message lives in
// its cell; a longer one (SysEx) in one of a few blocks of kLongest bytes,
// taken from a lock-free free list and given back by the consumer once the
// message is out. No sender ever waits for the consumer, the consumer never
// waits for a sender, and nothing is allocated after construction. What
// cannot be queued is counted in the delivery losses, never cut or split.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace corvala::live {

class MidiMailbox {
  public:
    static constexpr size_t kInline = 12;     // bytes kept in the cell itself
    static constexpr size_t kLongest = 65536; // the longest message queued
    static constexpr size_t kBlocks = 8;      // longer messages waiting at once
    static constexpr uint32_t kNoBlock = ~uint32_t{0};

    struct Item {
        int64_t atUs = 0;        // when, on steadyMs()'s clock; 0 for at once
        uint32_t generation = 0; // the drop() round it belongs to
        uint32_t length = 0;
        uint32_t block = kNoBlock;
        std::array<uint8_t, kInline> bytes{};
    };
    static constexpr size_t capacity = 4096; // a power of two

    // Whether the item was pushed before the drop round `current` (one pushed
    // after it, during a consumer's pass, is newer and kept).
    static bool cleared(const Item& item, uint32_t current) {
        return static_cast<int32_t>(item.generation - current) < 0;
    }

    MidiMailbox();
    // Any thread; false (and counted) when full or longer than kLongest.
    bool push(const uint8_t* bytes, size_t length, int64_t atUs = 0, uint32_t generation = 0);
    // The single consumer; false when empty. A popped item holds its block
    // until release().
    bool pop(Item& item);

    // The consumer: an item of its own for these bytes (a block for a long
    // one); false (and counted) when there is no room.
    bool hold(const uint8_t* bytes, size_t length, Item& item);
    // The consumer: the item's bytes, valid until release().
    const uint8_t* bytesOf(const Item& item) const;
    // The consumer: gives the item's block back; any thread may then reuse it.
    void release(Item& item);

  private:
    struct Cell {
        std::atomic<size_t> sequence{0};
        Item item;
    };
    // The free blocks, as a queue of their indices of the same kind.
    struct FreeCell {
        std::atomic<size_t> sequence{0};
        uint32_t block = 0;
    };
    bool fill(const uint8_t* bytes, size_t length, Item& item);
    bool takeBlock(uint32_t& block);
    void giveBlock(uint32_t block);

    std::unique_ptr<Cell[]> cells_;
    alignas(64) std::atomic<size_t> enqueue_{0};
    alignas(64) std::atomic<size_t> dequeue_{0};
    std::unique_ptr<uint8_t[]> blocks_;
    std::array<FreeCell, kBlocks> free_;
    alignas(64) std::atomic<size_t> freeEnqueue_{0};
    alignas(64) std::atomic<size_t> freeDequeue_{0};
};

} // namespace corvala::live
