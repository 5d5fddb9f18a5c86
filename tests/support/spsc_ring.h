#pragma once
// A bounded single-producer, single-consumer ring for the tests' JACK
// programs: their process callbacks push and pop without a lock or an
// allocation (the storage is made once), as the program's own copies do.
#include <array>
#include <atomic>
#include <cstddef>

namespace corvala::testing {

template <class T, size_t N> class SpscRing {
  public:
    // The producer only; false when full (the item is dropped).
    bool push(const T& item) {
        const size_t head = head_.load(std::memory_order_relaxed);
        if (head - tail_.load(std::memory_order_acquire) == N) return false;
        items_[head % N] = item;
        head_.store(head + 1, std::memory_order_release); // the item before the count
        return true;
    }
    // The consumer only; false when empty.
    bool pop(T& item) {
        const size_t tail = tail_.load(std::memory_order_relaxed);
        if (tail == head_.load(std::memory_order_acquire)) return false;
        item = items_[tail % N];
        tail_.store(tail + 1, std::memory_order_release); // the cell is free after the copy
        return true;
    }

  private:
    std::array<T, N> items_{};
    alignas(64) std::atomic<size_t> head_{0};
    alignas(64) std::atomic<size_t> tail_{0};
};

} // namespace corvala::testing
