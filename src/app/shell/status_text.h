#pragma once
// The status line's words for what is in use: pure, no widget.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/live/delivery_losses.h"

namespace corvala::shell {

struct PortStatus {
    std::string name;       // empty when none is chosen
    bool available = true;  // the system lists it
    bool connected = false; // the port is open on it
};

struct RecordingStatus {
    int64_t elapsedMs = 0;
    std::string fileName;
};

// "In: Guitar · Out: Synth (not connected) · Recording 0:12 take.mid".
std::string statusText(const PortStatus& in, const PortStatus& out,
                       const std::optional<RecordingStatus>& recording);

// The log line for notes an offset pushed out of range since the last report.
std::string notesOutOfRangeText(uint64_t count);
// "2 MIDI messages were not sent: ..." for messages an output could not
// deliver, one line per cause.
std::string deliveryLossText(live::DeliveryLoss cause, uint64_t count);

} // namespace corvala::shell
