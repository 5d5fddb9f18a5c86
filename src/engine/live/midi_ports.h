#pragma once
// The MIDI port component: one input port and one output port, each driven
// through properties and a numeric command written to Action.
//
// Threads: every member is called on the GUI thread unless it says otherwise.
// Failed commands throw corvala::Error.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/midi.h"
#include "engine/live/device_catalog.h"
#include "engine/live/foot_controls.h"
#include "engine/live/strip_state.h"

namespace corvala::live {

class MidiOutputPort;

class MidiInputPort {
  public:
    explicit MidiInputPort(DeviceCatalog& catalog);
    ~MidiInputPort();
    MidiInputPort(const MidiInputPort&) = delete;
    MidiInputPort& operator=(const MidiInputPort&) = delete;

    // Takes a fresh list of the input devices and returns its length.
    int DeviceCount();
    // As DeviceCount, but a device named kept that the system no longer lists
    // stays in the list, not available.
    int DeviceCountKeeping(const std::string& kept);
    // Whether DeviceID is one the system lists now.
    bool DeviceAvailable() const;
    int DeviceID() const { return deviceId_; }
    void setDeviceID(int id) { deviceId_ = id; }
    // Name of DeviceID in the list last taken; works while the port is closed.
    std::string DeviceName() const;
    // 0 closed, 1 open, 2 open and started.
    int State() const;
    // 1 open, 2 close, 4 start, 5 stop, 6 dropHead.
    void setAction(int code);

    // Opens DeviceID; nothing when already open.
    void open();
    // Ends the notes this input sounded on the output, then closes.
    void close();
    void start();
    void stop();
    // Drops the oldest copy the window has not taken yet.
    void dropHead();

    // Where the live rule sends: each message retuned by the strips published
    // in strips goes to out from the thread it arrived on. Set while closed.
    void route(MidiOutputPort& out, const StripStateCell& strips);
    // Messages bound in foot (or taken while it learns) leave the live
    // stream where they arrive: only their copy reaches the window, with
    // FootControl saying what it is. Set while closed.
    void takeFootControls(const FootControlCell& foot);

    // The copies the window takes: received messages, oldest first.
    int MessageCount() const;
    int16_t Message() const;
    int16_t Data1() const;
    int16_t Data2() const;
    // As the live rule left the head message: the note that was sent for a
    // retuned one, else Data1.
    int16_t SentData1() const;
    // False for a message that arrived while no strip was active.
    bool Recorded() const;
    // What the head message is to the foot controls: kFootNotBound, an
    // action's index or kFootLearnt (FootControlCell::take).
    int FootControl() const;
    // Whether the live rule sent the head message on (as SentData1 shows).
    bool Sent() const;
    // Whole milliseconds on the steady clock (steadyMs()), stamped where the
    // message arrived; with the queue empty, the clock's reading now.
    int64_t TimeStamp() const;
    // When the head message arrived: TimeStamp's reading, and from a JACK
    // input also its frame; with the queue empty, now and no frame.
    Arrival HeadArrival() const;

    // Messages whose status has Accept false are not queued; sysex never is.
    // A channel message's status for channel 1 names its whole kind: writing
    // 224 sets pitch bend on all sixteen channels. Other values set only
    // themselves. setAccept throws for a value outside 0..255.
    bool Accept(int status) const;
    void setAccept(int status, bool accept);
    bool RecorderSwitch() const { return recorderSwitch_; }
    void setRecorderSwitch(bool on) { recorderSwitch_ = on; }

    // Called on the device thread once per burst of queued messages (also on
    // JACK's realtime process thread); the GUI thread then raises
    // MessageReceived. Must not block or allocate, and make at most one
    // non-blocking system call (an eventfd write).
    // Set while the port is closed (throws otherwise). Reading MessageCount
    // starts the drain: a message queued after it wakes again.
    void setWakeHandler(std::function<void()> wake);
    // Messages lost because the queue was full.
    uint64_t DroppedCount() const;
    // Note-ons not sent since the program started because their retuned note
    // fell outside the MIDI note range. Any thread.
    uint64_t NotesOutOfRange() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int deviceId_ = 0;
    bool recorderSwitch_ = false;
};

class MidiOutputPort {
  public:
    explicit MidiOutputPort(DeviceCatalog& catalog);
    ~MidiOutputPort();
    MidiOutputPort(const MidiOutputPort&) = delete;
    MidiOutputPort& operator=(const MidiOutputPort&) = delete;

    // Takes a fresh list of the output devices and returns its length
    // (ids run from -1 to DeviceCount() - 1).
    int DeviceCount();
    int DeviceCountKeeping(const std::string& kept);
    bool DeviceAvailable() const;
    int DeviceID() const { return deviceId_; }
    void setDeviceID(int id) { deviceId_ = id; }
    std::string DeviceName() const;
    // 0 closed, 1 open, 2 open and started.
    int State() const;
    // 1 open, 2 close, 3 handOver, 4 start, 5 stop, 6 sendAt(Time, the
    // current message), 7 sendNow(the current message).
    void setAction(int code);

    // Opens DeviceID; nothing when already open.
    void open();
    // Releases the notes still sounding, then closes.
    void close();
    // The device goes to another player: drops timed messages and ends the
    // notes still sounding.
    void handOver();
    // Sets the origin of sendAt's times.
    void start();
    // Drops the timed messages still waiting.
    void stop();
    // On a closed port these do nothing. A message that cannot go on the wire
    // (status not 128..255, sysex, 255, a data value it uses outside 0..127)
    // is dropped. sendAt's ms count from the open or the last start.
    void sendNow(midi::Message m);
    void sendAt(double ms, midi::Message m);
    // Any thread, without a lock or a wait: what the live rule sends.
    void sendFromInput(midi::Message m);

    void setMessage(int16_t status) { message_ = status; }
    void setData1(int16_t value) { data1_ = value; }
    void setData2(int16_t value) { data2_ = value; }
    // Milliseconds after the port was opened or last started.
    void setTime(double ms) { time_ = ms; }

    // Only the built-in synthesizer has volume: 0..65535 per side, starting at
    // 65535. Closed or without volume: reads 0 and ignores writes.
    int VolumeSupport() const;
    bool VolumeAvailable() const;
    int32_t VolumeLeft() const;
    int32_t VolumeRight() const;
    void setVolumeLeft(int32_t volume);
    void setVolumeRight(int32_t volume);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int deviceId_ = -1;
    int16_t message_ = 0, data1_ = 0, data2_ = 0;
    double time_ = 0;
};

} // namespace corvala::live
