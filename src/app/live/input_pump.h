#pragma once
// The input pump: takes the copies the input port queued (each already sent
// on by the live rule where it arrived), hands them to a running recording
// and shows the velocity of the last note on its meter (bends and controllers
// move no meter), repainted at most 30 times a second.
// It runs only when woken by the input (every device, JACK's realtime thread
// included, wakes the window once per burst) and while a meter level waits
// for its repaint; at rest nothing runs. GUI thread only.
#include <QTimer>

#include <cstdint>
#include <functional>

#include "core/midi.h"

#include "app/live/channel_strips.h"
#include "engine/live/midi_ports.h"
#include "engine/live/recording_state.h"

namespace corvala::live {

class InputPump {
  public:
    InputPump(MidiInputPort& in, ChannelStrips& strips, RecordingState& recording,
              RecordSink& sink);

    // Sees each message taken: its time, what came in and what the live
    // rule sent for it (nullptr when nothing).
    using Watcher =
        std::function<void(int64_t ms, const midi::Message& in, const midi::Message* sent)>;
    void setWatcher(Watcher watcher) { watcher_ = std::move(watcher); }

    void drainInput();
    // Called for each program change taken, with its channel (0..15) and
    // program, after it was recorded.
    void setProgramChangeHandler(std::function<void(int channel, int program)> handler) {
        programChange_ = std::move(handler);
    }
    // Called for each foot control's message taken (never recorded or sent),
    // with what it is to them (MidiInputPort::FootControl) and the message.
    void setFootHandler(std::function<void(int what, const midi::Message& m)> handler) {
        foot_ = std::move(handler);
    }
    // True while a meter level waits for the next repaint.
    bool levelsPending() const { return meterTimer_.isActive(); }

    // The last message taken, as the live rule left it.
    int16_t Message() const { return message_; }
    int16_t Data1() const { return data1_; }
    int16_t Data2() const { return data2_; }

  private:
    void record(int16_t status, int16_t data1, int16_t data2);
    void showLevel();

    MidiInputPort& in_;
    ChannelStrips& strips_;
    RecordingState& rec_;
    RecordSink& sink_;
    int16_t message_ = 0, data1_ = 0, data2_ = 0;
    int meterStrip_ = 0, meterLevel_ = 0;
    std::function<void(int, int)> programChange_;
    std::function<void(int, const midi::Message&)> foot_;
    QTimer meterTimer_;
    Watcher watcher_;
};

} // namespace corvala::live
