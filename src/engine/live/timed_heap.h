#pragma once
// The messages an output's consumer has taken in but not yet written, soonest
// first and, at one instant, in the order they were taken in. Fixed capacity,
// no allocation after construction. The consumer's thread only.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/live/midi_mailbox.h"

namespace corvala::live {

class TimedHeap {
  public:
    explicit TimedHeap(size_t capacity)
        : entries_(std::make_unique<Entry[]>(capacity)), capacity_(capacity) {}

    bool empty() const { return count_ == 0; }
    bool full() const { return count_ == capacity_; }
    const MidiMailbox::Item& top() const { return entries_[0].item; }
    void push(const MidiMailbox::Item& item) {
        entries_[count_++] = {order_++, item};
        std::push_heap(entries_.get(), entries_.get() + count_, later);
    }
    MidiMailbox::Item pop() {
        std::pop_heap(entries_.get(), entries_.get() + count_, later);
        return entries_[--count_].item;
    }

    // Gives every item's block back to owner and empties the heap.
    void clear(MidiMailbox& owner) {
        for (size_t i = 0; i < count_; ++i)
            owner.release(entries_[i].item);
        count_ = 0;
    }

  private:
    struct Entry {
        uint64_t order = 0;
        MidiMailbox::Item item;
    };
    static bool later(const Entry& a, const Entry& b) {
        return a.item.atUs != b.item.atUs ? a.item.atUs > b.item.atUs : a.order > b.order;
    }
    std::unique_ptr<Entry[]> entries_;
    size_t capacity_;
    size_t count_ = 0;
    uint64_t order_ = 0;
};

} // namespace corvala::live
