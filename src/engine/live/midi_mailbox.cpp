/*
 * A mailbox for messages up to kLongest bytes, with many producers and one consumer. Up to kInline
 * bytes travel inside the item; longer ones are copied into a block taken from a second lock-free
 * queue of free block numbers. Whoever ends up holding an item must call release() to give its
 * block back; push does this itself when the ring is full. hold() fills an item without queuing
 * it, and bytesOf() finds its bytes in either place.
 */
#include "engine/live/midi_mailbox.h"

#include <algorithm>

#include "engine/live/delivery_losses.h"

namespace corvala::live {

namespace {
// The free queue wraps positions with & (kBlocks - 1), which only works for a power of two.
static_assert((MidiMailbox::kBlocks & (MidiMailbox::kBlocks - 1)) == 0, "a power of two");
} // namespace

MidiMailbox::MidiMailbox()
    : cells_(std::make_unique<Cell[]>(capacity)),
      blocks_(std::make_unique<uint8_t[]>(kBlocks * kLongest)) {
    for (size_t i = 0; i < capacity; ++i)
        cells_[i].sequence.store(i, std::memory_order_relaxed);
    // Every block starts free: the free queue is full.
    for (size_t i = 0; i < kBlocks; ++i) {
        free_[i].block = static_cast<uint32_t>(i);
        // Cell i holds block i and shows i + 1, the published mark, and enqueuing starts at
        // kBlocks. With 4 blocks, the first four takes get blocks 0 to 3, and the first give lands
        // at position 4, whose cell the take at 0 set to 4.
        free_[i].sequence.store(i + 1, std::memory_order_relaxed);
    }
    freeEnqueue_.store(kBlocks, std::memory_order_relaxed);
}

// Both queues are bounded multi-producer queues with one sequence number per
// cell (a cell is free for the lap whose position equals its sequence).
bool MidiMailbox::takeBlock(uint32_t& block) {
    size_t pos = freeDequeue_.load(std::memory_order_relaxed);
    for (;;) {
        FreeCell& cell = free_[pos & (kBlocks - 1)];
        const size_t seq = cell.sequence.load(std::memory_order_acquire);
        const auto diff = static_cast<intptr_t>(seq) - static_cast<intptr_t>(pos + 1);
        // A taker needs seq == pos + 1. Below that, every block is out; above it, another taker
        // got there first.
        if (diff == 0) {
            if (freeDequeue_.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
                block = cell.block;
                cell.sequence.store(pos + kBlocks, std::memory_order_release);
                return true;
            }
        } else if (diff < 0) {
            return false; // every block is in use
        } else {
            pos = freeDequeue_.load(std::memory_order_relaxed);
        }
    }
}

void MidiMailbox::giveBlock(uint32_t block) {
    // Never more blocks than cells: this always finds its cell.
    size_t pos = freeEnqueue_.load(std::memory_order_relaxed);
    for (;;) {
        FreeCell& cell = free_[pos & (kBlocks - 1)];
        const size_t seq = cell.sequence.load(std::memory_order_acquire);
        const auto diff = static_cast<intptr_t>(seq) - static_cast<intptr_t>(pos);
        if (diff == 0) {
            if (freeEnqueue_.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
                cell.block = block;
                cell.sequence.store(pos + 1, std::memory_order_release);
                return;
            }
        } else {
            pos = freeEnqueue_.load(std::memory_order_relaxed);
        }
    }
}

bool MidiMailbox::fill(const uint8_t* bytes, size_t length, Item& item) {
    // A message too long for a block is refused and counted before any block is taken.
    if (length > kLongest) {
        countDeliveryLoss(DeliveryLoss::TooLarge);
        return false;
    }
    item.length = static_cast<uint32_t>(length);
    // kNoBlock marks the item as inline, so release() does nothing for it.
    item.block = kNoBlock;
    if (length <= kInline) {
        std::copy(bytes, bytes + length, item.bytes.begin());
        return true;
    }
    if (!takeBlock(item.block)) {
        countDeliveryLoss(DeliveryLoss::QueueFull);
        return false;
    }
    // Each block is kLongest bytes, so block b starts at b * kLongest.
    std::copy(bytes, bytes + length, blocks_.get() + size_t{item.block} * kLongest);
    return true;
}

bool MidiMailbox::push(const uint8_t* bytes, size_t length, int64_t atUs, uint32_t generation) {
    Item item;
    // The bytes are stored before a ring cell is claimed; if the ring is full, the block taken for
    // them is handed back below.
    if (!fill(bytes, length, item)) return false;
    item.atUs = atUs;
    item.generation = generation;
    size_t pos = enqueue_.load(std::memory_order_relaxed);
    for (;;) {
        Cell& cell = cells_[pos & (capacity - 1)];
        const size_t seq = cell.sequence.load(std::memory_order_acquire);
        const auto diff = static_cast<intptr_t>(seq) - static_cast<intptr_t>(pos);
        if (diff == 0) {
            if (enqueue_.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
                cell.item = item;
                // Publishes the item to the consumer.
                cell.sequence.store(pos + 1, std::memory_order_release);
                return true;
            }
        } else if (diff < 0) {
            release(item);
            countDeliveryLoss(DeliveryLoss::QueueFull);
            return false;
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

bool MidiMailbox::hold(const uint8_t* bytes, size_t length, Item& item) {
    return fill(bytes, length, item);
}

const uint8_t* MidiMailbox::bytesOf(const Item& item) const {
    return item.block == kNoBlock ? item.bytes.data()
                                  : blocks_.get() + size_t{item.block} * kLongest;
}

void MidiMailbox::release(Item& item) {
    // An inline item owns no block. Resetting block after giving it back makes a second release do
    // nothing.
    if (item.block == kNoBlock) return;
    giveBlock(item.block);
    item.block = kNoBlock;
}

} // namespace corvala::live
