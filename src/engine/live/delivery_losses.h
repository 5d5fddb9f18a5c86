#pragma once
// Messages an output could not deliver, counted by cause for the whole
// program, so the window can say so once a second. Any thread, lock-free:
// realtime threads count here and never log.
#include <cstdint>

namespace corvala::live {

enum class DeliveryLoss {
    QueueFull, // an output's queue or backlog had no room
    TooLarge,  // larger than the output can ever carry: not sent at all
};

void countDeliveryLoss(DeliveryLoss cause);
// Messages lost to this cause since the program started.
uint64_t deliveryLosses(DeliveryLoss cause);

} // namespace corvala::live
