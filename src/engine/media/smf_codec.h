#pragma once
// Standard MIDI File reader and writer: pure functions between bytes and a
// plain structure. The reader accepts formats 0, 1 and 2 and throws
// corvala::Error naming the fault and its byte offset for a malformed file.
//
// Threads: any thread; the functions share no state.
#include <cstdint>
#include <span>
#include <vector>

#include "core/midi.h"

namespace corvala::media {

// The statuses of a track's events that are not channel messages.
inline constexpr uint8_t kSmfSysEx = midi::kSysEx;          // F0 <len> <bytes>
inline constexpr uint8_t kSmfSysExEscape = midi::kSysExEnd; // F7 <len> <bytes>
inline constexpr uint8_t kSmfMeta = midi::kReset;           // FF <type> <len> <bytes>
inline constexpr uint8_t kMetaEndOfTrack = 0x2F;
inline constexpr uint8_t kMetaTempo = 0x51;
inline constexpr uint8_t kMetaTimeSignature = 0x58;
// Largest value a variable-length quantity of four bytes can hold.
inline constexpr uint32_t kSmfMaxVarLen = 0x0FFFFFFF;

struct SmfEvent {
    uint32_t delta = 0;   // ticks since the previous event of the track
    uint8_t status = 0;   // 0x80..0xEF channel message, kSmfSysEx, kSmfSysExEscape or kSmfMeta
    uint8_t data1 = 0;    // channel message: first data byte
    uint8_t data2 = 0;    // channel message: second data byte (0 for program change and pressure)
    uint8_t metaType = 0; // meta events only
    std::vector<uint8_t> payload; // meta and SysEx events: the bytes after the length
};

struct SmfTrack {
    // In file order; a track read from a file keeps its End of Track event.
    std::vector<SmfEvent> events;
};

struct SmfFile {
    uint16_t format = 1;
    // Ticks per quarter note, or with the top bit set an SMPTE time code
    // division (negative frames per second in the high byte, ticks per frame low).
    uint16_t division = 480;
    std::vector<SmfTrack> tracks;
};

// Parses a whole file held in memory. Lenient where common writers differ:
// chunks of unknown ids are skipped, running status survives meta and SysEx
// events, a track may end without End of Track, and bytes after End of Track
// or after the last track are ignored.
SmfFile readSmf(std::span<const uint8_t> bytes);

// The checks of readSmf, throwing as it does, without keeping any event:
// fast, and no memory for a file of millions of events.
void checkSmf(std::span<const uint8_t> bytes);

// Encodes without running status. Every track ends with End of Track: one is
// appended where the last event is not one. Throws corvala::Error for an event
// the format cannot hold (bad status, data byte above 127, delta or length
// above kSmfMaxVarLen) and for more than 65535 tracks.
std::vector<uint8_t> writeSmf(const SmfFile& file);

} // namespace corvala::media
