/*
 * A bounded ring of short messages that any number of threads fill and one thread drains, each
 * cell's sequence number saying whose turn it is. A producer claims position pos when its cell
 * shows pos and publishes with pos + 1. The consumer takes the cell showing pos + 1 and sets pos +
 * capacity, freeing it for the next lap.
 */
#include "engine/live/jack/midi_mailbox.h"

namespace corvala::live {

MidiMailbox::MidiMailbox() : cells_(std::make_unique<Cell[]>(capacity)) {
    // Cell i starts at sequence i, so every cell is free to producers on the first lap.
    for (size_t i = 0; i < capacity; ++i)
        cells_[i].sequence.store(i, std::memory_order_relaxed);
}

bool MidiMailbox::push(const uint8_t* bytes, size_t length, int64_t atUs, uint32_t generation) {
    size_t pos = enqueue_.load(std::memory_order_relaxed);
    for (;;) {
        Cell& cell = cells_[pos & (capacity - 1)];
        const size_t seq = cell.sequence.load(std::memory_order_acquire);
        const auto diff = static_cast<intptr_t>(seq) - static_cast<intptr_t>(pos);
        // Below zero, the consumer has not yet freed this cell from the last lap, so the ring is
        // full. Above zero, another producer took pos, so the position is reloaded.
        if (diff == 0) {
            if (enqueue_.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
                cell.item.length = static_cast<uint8_t>(length);
                for (size_t i = 0; i < length && i < 3; ++i)
                    cell.item.bytes[i] = bytes[i];
                cell.item.atUs = atUs;
                cell.item.generation = generation;
                // Publishes the item to the consumer.
                cell.sequence.store(pos + 1, std::memory_order_release);
                return true;
            }
        } else if (diff < 0) {
            return false; // full
        } else {
            pos = enqueue_.load(std::memory_order_relaxed);
        }
    }
}

bool MidiMailbox::pop(Item& item) {
    const size_t pos = dequeue_.load(std::memory_order_relaxed);
    Cell& cell = cells_[pos & (capacity - 1)];
    const size_t seq = cell.sequence.load(std::memory_order_acquire);
    // A sequence below pos + 1 means no producer has published this position yet.
    if (static_cast<intptr_t>(seq) - static_cast<intptr_t>(pos + 1) < 0) return false; // empty
    item = cell.item;
    dequeue_.store(pos + 1, std::memory_order_relaxed);
    // Hands the cell back to the producers one lap later.
    cell.sequence.store(pos + capacity, std::memory_order_release);
    return true;
}

} // namespace corvala::live
