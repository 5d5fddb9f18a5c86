#pragma once
// MIDI by name: the status kinds, a few controller numbers and a small value
// type for channel and system messages with named constructors and
// predicates, so call sites say noteOn() rather than 144 or 0x90.
#include <cstdint>

namespace corvala::midi {

// Status kinds; a channel message's status is kind | channel (0..15).
inline constexpr int kNoteOff = 0x80;
inline constexpr int kNoteOn = 0x90;
inline constexpr int kPolyPressure = 0xA0;
inline constexpr int kControlChange = 0xB0;
inline constexpr int kProgramChange = 0xC0;
inline constexpr int kChannelPressure = 0xD0;
inline constexpr int kPitchBend = 0xE0;
// System messages.
inline constexpr int kSysEx = 0xF0;
inline constexpr int kSongPosition = 0xF2;
inline constexpr int kSysExEnd = 0xF7;
inline constexpr int kTimingClock = 0xF8;
inline constexpr int kTick = 0xF9;
inline constexpr int kActiveSensing = 0xFE;
inline constexpr int kReset = 0xFF; // in a MIDI file: a meta event

// Controllers.
inline constexpr int kChannelVolume = 7;
inline constexpr int kAllSoundOff = 120;
inline constexpr int kAllNotesOff = 123;

inline constexpr int kChannels = 16;
inline constexpr int kNotes = 128;
// The largest data value: data bytes carry seven bits.
inline constexpr int kMaxData = 0x7F;

// The kind of a channel status (its high nibble), or the status itself for
// system messages.
constexpr int kindOf(int status) {
    return status < kSysEx ? status & 0xF0 : status;
}
constexpr bool isChannelStatus(int status) {
    return status >= kNoteOff && status < kSysEx;
}
constexpr int channelOf(int status) {
    return status & 0x0F;
}
// A value that fits a data byte (0..127); a byte above it is a status.
constexpr bool isDataByte(int value) {
    return value >= 0 && value <= kMaxData;
}
// The number of data bytes after a channel status: one for program change
// and channel pressure, two for the others.
constexpr int channelDataLength(int status) {
    return kindOf(status) == kProgramChange || kindOf(status) == kChannelPressure ? 1 : 2;
}

// A message as the ports and the window hand it around: status and two data
// values, wider than a byte so that out-of-range values entered by the user
// can be carried and refused where they would go on the wire.
struct Message {
    int16_t status = 0, data1 = 0, data2 = 0;

    static constexpr Message noteOn(int channel, int note, int velocity) {
        return make(kNoteOn, channel, note, velocity);
    }
    static constexpr Message noteOff(int channel, int note, int velocity = 0) {
        return make(kNoteOff, channel, note, velocity);
    }
    static constexpr Message programChange(int channel, int program) {
        return make(kProgramChange, channel, program, 0);
    }
    static constexpr Message controlChange(int channel, int controller, int value) {
        return make(kControlChange, channel, controller, value);
    }
    static constexpr Message allNotesOff(int channel) {
        return controlChange(channel, kAllNotesOff, 0);
    }

    constexpr int kind() const { return kindOf(status); }
    constexpr int channel() const { return channelOf(status); }
    constexpr bool isChannelMessage() const { return isChannelStatus(status); }
    constexpr bool isNoteOn() const { return kind() == kNoteOn && isChannelMessage(); }
    constexpr bool isNoteOff() const { return kind() == kNoteOff && isChannelMessage(); }
    // A note-off, or a note-on of velocity 0.
    constexpr bool isRelease() const { return isNoteOff() || (isNoteOn() && data2 == 0); }
    // A note-on that starts a note (velocity above 0).
    constexpr bool startsNote() const { return isNoteOn() && data2 > 0; }

  private:
    static constexpr Message make(int kind, int channel, int d1, int d2) {
        return Message{static_cast<int16_t>(kind | (channel & 0x0F)), static_cast<int16_t>(d1),
                       static_cast<int16_t>(d2)};
    }
};

} // namespace corvala::midi
