/*
 * Holds one relaxed atomic counter for each DeliveryLoss cause, indexed by the enum value; the
 * counters only grow.
 */
#include "engine/live/delivery_losses.h"

#include <array>
#include <atomic>

namespace corvala::live {

namespace {
std::array<std::atomic<uint64_t>, 2> losses{};
} // namespace

void countDeliveryLoss(DeliveryLoss cause) {
    losses[static_cast<size_t>(cause)].fetch_add(1, std::memory_order_relaxed);
}

uint64_t deliveryLosses(DeliveryLoss cause) {
    return losses[static_cast<size_t>(cause)].load(std::memory_order_relaxed);
}

} // namespace corvala::live
