#pragma once
#include <cstdint>
#include <functional>
#include <optional>

#include "engine/live/take_clock.h"

namespace corvala::live {

// The recording flag and clock, owned by the main window: the recorder sets
// and clears RecordFlag and restarts the take's clock, the input pump takes
// the reference time and advances the clock. GUI thread only.
struct RecordingState {
    int16_t RecordFlag = 0;     // 1 while a recording runs
    bool RecordStarted = false; // the running recording took its reference time
    double LastEventTime = 0;   // time stamp of the previous recorded message
    double ThisEventTime = 0;   // time stamp of the message being recorded
    TakeClock take;             // turns arrivals into the take's times
    // Set for a take started while a file plays along: the instant the file's
    // times count from, asked at the take's first message, since a file still
    // being read has none yet. Empty for a take of its own.
    std::function<std::optional<double>()> alongOrigin;
};

// Where the pump appends recorded messages: the MIDI file component's
// AppendEvent (Message, Data1, Data2, DeltaTime, then the append command).
class RecordSink {
  public:
    virtual ~RecordSink() = default;
    virtual void AppendEvent(int16_t message, int16_t data1, int16_t data2, double deltaTime) = 0;
};

} // namespace corvala::live
