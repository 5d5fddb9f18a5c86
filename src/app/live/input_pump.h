#pragma once
// The input pump: drains the input port's queue on each MessageReceived,
// retunes note-ons of active strips, sends them now, hands every message to a
// running recording and sets one meter. GUI thread only.
#include <array>
#include <cstdint>

#include "app/live/channel_strips.h"
#include "engine/live/midi_ports.h"
#include "engine/live/recording_state.h"

namespace corvala::live {

class InputPump {
  public:
    InputPump(MidiInputPort& in, MidiOutputPort& out, ChannelStrips& strips,
              RecordingState& recording, RecordSink& sink);

    void drainInput();

    // Ends every note this pump has sounding: sends each one's release on its
    // channel at the note that was sent. Called before the input closes.
    void endSoundingNotes();

    // The last message taken, as the handler leaves it.
    int16_t Message() const { return message_; }
    int16_t Data1() const { return data1_; }
    int16_t Data2() const { return data2_; }

  private:
    static constexpr int16_t kNotSent = INT16_MIN;
    void writeOutput(int16_t status, int16_t data1, int16_t data2);
    void send(int16_t status, int16_t data1, int16_t data2);
    void record(int16_t status, int16_t data1, int16_t data2);

    MidiInputPort& in_;
    MidiOutputPort& out_;
    ChannelStrips& strips_;
    RecordingState& rec_;
    RecordSink& sink_;
    int16_t message_ = 0, data1_ = 0, data2_ = 0;
    // Per channel and received note: the note that was sent for it, so that
    // its release reaches the same note whatever the strip says by then.
    std::array<std::array<int16_t, 128>, kStrips> sent_;
};

} // namespace corvala::live
