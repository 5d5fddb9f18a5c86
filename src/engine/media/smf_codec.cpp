/*
 * Converts between Standard MIDI File bytes and SmfFile. Reading goes through ByteReader, which
 * bounds every read to one span and reports file offsets: readSmfEvents checks the MThd header,
 * then walks chunks until it has read the header's count of MTrk chunks, and hands each body to
 * readTrack. readSmf keeps the events, while checkSmf only validates them. Writing emits the
 * header, then each MTrk with a placeholder length that is patched after putEvent has encoded the
 * track and End of Track is ensured.
 */
#include "engine/media/smf_codec.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "core/error.h"

namespace corvala::media {

namespace {

std::string hexByte(unsigned value) {
    char text[8];
    // Masked to one byte, so the text is at most "0xFF" and fits the buffer.
    std::snprintf(text, sizeof text, "0x%02X", value & 0xFFu);
    return text;
}

// Every reader error passes through here, so messages share one prefix and carry a file offset.
[[noreturn]] void fail(const std::string& what, size_t offset) {
    throw Error("MIDI file: " + what + " at byte " + std::to_string(offset));
}

// Reads from one byte range, a whole file or one chunk, and never passes its
// end: every read is checked against the bytes that remain. Offsets in errors
// are counted from the start of the file.
class ByteReader {
  public:
    // base is the file offset of bytes[0], so a reader over a chunk reports file offsets; scope is
    // kept as a pointer, so it must outlive the reader, and callers pass literals.
    ByteReader(std::span<const uint8_t> bytes, size_t base, const char* scope)
        : bytes_(bytes), base_(base), scope_(scope) {}

    size_t offset() const { return base_ + pos_; }
    // pos_ only advances through checked reads, so it never exceeds bytes_.size() and this never
    // wraps.
    size_t remaining() const { return bytes_.size() - pos_; }
    bool atEnd() const { return pos_ == bytes_.size(); }

    uint8_t byte(const char* what) {
        if (atEnd()) endsInside(what);
        return bytes_[pos_++];
    }
    uint8_t peek(const char* what) const {
        if (atEnd()) endsInside(what);
        return bytes_[pos_];
    }

    // All count bytes are bounds-checked at once; e.g. bytes 00 00 01 E0 with count 4 give 480.
    uint32_t bigEndian(int count, const char* what) {
        if (remaining() < static_cast<size_t>(count)) endsInside(what);
        uint32_t value = 0;
        for (int i = 0; i < count; ++i)
            value = (value << 8) | bytes_[pos_++];
        return value;
    }

    // A variable-length quantity: at most four bytes, seven bits each.
    uint32_t varLen(const char* what) {
        const size_t start = offset();
        uint32_t value = 0;
        // A set top bit means another byte follows: 81 00 gives (1 << 7) | 0 = 128. A fourth byte
        // whose top bit is still set falls out of the loop and fails.
        for (int i = 0; i < 4; ++i) {
            const uint8_t b = byte(what);
            value = (value << 7) | (b & 0x7Fu);
            if ((b & 0x80u) == 0) return value;
        }
        // Reports where the quantity began, not where reading stopped.
        fail(std::string(what) + " longer than 4 bytes", start);
    }

    std::span<const uint8_t> take(size_t count, const char* what) {
        // Compared with remaining() rather than by adding to pos_, so a huge count cannot overflow
        // the test.
        if (count > remaining())
            fail(std::string(what) + " of " + std::to_string(count) + " bytes runs past the " +
                     scope_ + " end",
                 offset());
        // A view into the reader's bytes, not a copy; it is valid only while those bytes are.
        auto part = bytes_.subspan(pos_, count);
        pos_ += count;
        return part;
    }

  private:
    [[noreturn]] void endsInside(const char* what) const {
        fail(std::string(scope_) + " ends inside " + what, offset());
    }

    std::span<const uint8_t> bytes_;
    size_t base_;
    const char* scope_;
    size_t pos_ = 0;
};

bool isEndOfTrack(const SmfEvent& event) {
    return event.status == kSmfMeta && event.metaType == kMetaEndOfTrack;
}

// Ids outside printable ASCII are rejected rather than being skipped as an unknown chunk.
bool isPrintableId(std::span<const uint8_t> id) {
    for (uint8_t c : id)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}

// Reads the events of one MTrk chunk, stopping after End of Track. A chunk
// that ends cleanly without End of Track is accepted as it is. Without keep
// the events are only checked, which allocates nothing for them.
SmfTrack readTrack(ByteReader& in, bool keep) {
    SmfTrack track;
    // Running status packs an event into as few as 3 bytes: one reservation
    // mostly saves the copies of growing a track of millions of events.
    if (keep) track.events.reserve(in.remaining() / 3);
    // 0 means no status yet, since statuses are 0x80 or above; each readTrack call starts afresh,
    // so running status never crosses tracks.
    uint8_t runningStatus = 0;
    while (!in.atEnd()) {
        SmfEvent event;
        event.delta = in.varLen("delta time");
        const size_t statusAt = in.offset();
        // peek, not byte: under running status this byte is data and must be left for the data
        // loop.
        uint8_t status = in.peek("event");
        if (midi::isDataByte(status)) {
            // Running status: this byte is already the first data byte.
            if (runningStatus == 0) fail("running status without a previous status", statusAt);
            status = runningStatus;
        } else {
            in.byte("event");
        }
        event.status = status;
        if (midi::isChannelStatus(status)) {
            // Only channel messages set running status; meta and SysEx leave it.
            runningStatus = status;
            uint8_t data[2] = {0, 0};
            // Reads one or two data bytes, each below 128; for one-byte messages data[1] stays 0.
            for (int i = 0; i < midi::channelDataLength(status); ++i) {
                const size_t at = in.offset();
                data[i] = in.byte("channel message");
                if (!midi::isDataByte(data[i]))
                    fail("data byte " + hexByte(data[i]) + " above 127", at);
            }
            event.data1 = data[0];
            event.data2 = data[1];
        } else if (status == kSmfSysEx || status == kSmfSysExEscape || status == kSmfMeta) {
            if (status == kSmfMeta) event.metaType = in.byte("meta event");
            const size_t lengthAt = in.offset();
            const uint32_t length = in.varLen("event length");
            // A tempo meta event must carry exactly three bytes; any other length fails at the
            // offset of its length field.
            if (event.metaType == kMetaTempo && status == kSmfMeta && length != 3)
                fail("tempo event with " + std::to_string(length) + " bytes instead of 3",
                     lengthAt);
            // take checks the length against the track's remaining bytes, so a length near
            // kSmfMaxVarLen fails before anything is allocated.
            auto bytes = in.take(length, status == kSmfMeta ? "meta event" : "SysEx event");
            if (keep) event.payload.assign(bytes.begin(), bytes.end());
        } else {
            // Reached for the other system statuses, 0xF1..0xFE, which a track cannot hold.
            fail("status " + hexByte(status) + " not allowed in a track", statusAt);
        }
        // End of Track is kept in the track before the loop stops; bytes after it in the chunk are
        // never read.
        const bool endOfTrack = isEndOfTrack(event);
        if (keep) track.events.push_back(std::move(event));
        if (endOfTrack) break;
    }
    return track;
}

// Most significant byte first: putBigEndian(out, 480, 2) appends 01 E0.
void putBigEndian(std::vector<uint8_t>& out, uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Groups are collected low first and emitted high first, with the top bit set on all but the last:
// 128 yields groups 0 and 1 and bytes 81 00, and 0 yields one byte 00.
void putVarLen(std::vector<uint8_t>& out, uint32_t value, const char* what) {
    if (value > kSmfMaxVarLen)
        throw Error("MIDI file: " + std::string(what) + " " + std::to_string(value) +
                    " too large for the file format");
    // Four groups suffice because values above kSmfMaxVarLen, which has 28 bits, were rejected
    // above.
    uint8_t groups[4];
    int count = 0;
    do {
        groups[count++] = value & 0x7Fu;
        value >>= 7;
    } while (value != 0);
    while (count > 1)
        out.push_back(groups[--count] | 0x80u);
    out.push_back(groups[0]);
}

void putEvent(std::vector<uint8_t>& out, const SmfEvent& event) {
    putVarLen(out, event.delta, "delta time");
    const uint8_t status = event.status;
    if (midi::isChannelStatus(status)) {
        // data2 is tested even for one-data-byte messages, so callers must leave it below 128
        // there too.
        if (!midi::isDataByte(event.data1) || !midi::isDataByte(event.data2))
            throw Error("MIDI file: data byte above 127 in a channel message");
        out.push_back(status);
        out.push_back(event.data1);
        if (midi::channelDataLength(status) == 2) out.push_back(event.data2);
    } else if (status == kSmfSysEx || status == kSmfSysExEscape || status == kSmfMeta) {
        out.push_back(status);
        if (status == kSmfMeta) out.push_back(event.metaType);
        // The size is clamped before the cast, and putVarLen then rejects anything above
        // kSmfMaxVarLen, so an oversized payload throws instead of being written with a cut-off
        // length.
        putVarLen(out, static_cast<uint32_t>(std::min<size_t>(event.payload.size(), UINT32_MAX)),
                  "event length");
        out.insert(out.end(), event.payload.begin(), event.payload.end());
    } else {
        throw Error("MIDI file: status " + hexByte(status) + " cannot be stored in a file");
    }
}

} // namespace

namespace {

SmfFile readSmfEvents(std::span<const uint8_t> bytes, bool keep) {
    ByteReader in(bytes, 0, "file");
    // Tested on the raw bytes first, so a short or foreign file fails with this message at offset
    // 0.
    if (bytes.size() < 4 || !std::equal(bytes.begin(), bytes.begin() + 4, "MThd"))
        fail("no MThd header", 0);
    in.take(4, "header");
    const uint32_t headerLength = in.bigEndian(4, "header");
    // Six bytes hold format, track count and division; a longer header is allowed, and its extra
    // bytes are skipped by the take below.
    if (headerLength < 6) fail("header length " + std::to_string(headerLength) + " below 6", 4);
    // A reader over the header alone, based at file offset 8, so a header too short for its fields
    // fails as a header error.
    auto header = ByteReader(in.take(headerLength, "header"), 8, "header");
    SmfFile file;
    file.format = static_cast<uint16_t>(header.bigEndian(2, "header"));
    const uint32_t trackCount = header.bigEndian(2, "header");
    file.division = static_cast<uint16_t>(header.bigEndian(2, "header"));
    if (file.format > 2) fail("format " + std::to_string(file.format) + " unknown", 8);
    // Format 0 holds one track, so any other count is rejected.
    if (file.format == 0 && trackCount != 1)
        fail("format 0 with " + std::to_string(trackCount) + " tracks", 10);
    // With the top bit set the low byte is ticks per frame and must be nonzero; otherwise the
    // whole value is ticks per quarter and must be nonzero.
    const bool smpte = (file.division & 0x8000u) != 0;
    if (smpte ? (file.division & 0xFFu) == 0 : file.division == 0)
        fail("time division " + std::to_string(file.division) + " invalid", 12);

    // Tracks are added as their chunks are found, never reserved from the
    // header's count, so a lying header costs nothing. Chunks of other kinds
    // are skipped; anything after the last track is ignored.
    while (file.tracks.size() < trackCount) {
        // The loop ends only after trackCount MTrk chunks, so a count of 0 reads no chunks at all.
        if (in.atEnd())
            fail("file ends after " + std::to_string(file.tracks.size()) + " of " +
                     std::to_string(trackCount) + " tracks",
                 in.offset());
        const size_t chunkAt = in.offset();
        auto chunkId = in.take(4, "chunk id");
        if (!isPrintableId(chunkId)) fail("chunk id is not text", chunkAt);
        const uint32_t length = in.bigEndian(4, "chunk length");
        const size_t bodyAt = in.offset();
        // Tested before take, so the error names the offset of the length field, chunkAt + 4.
        if (length > in.remaining())
            fail("chunk length " + std::to_string(length) + " runs past the end", chunkAt + 4);
        auto body = in.take(length, "chunk");
        if (std::equal(chunkId.begin(), chunkId.end(), "MTrk")) {
            // Offsets inside the track continue from bodyAt, the file offset of the chunk body.
            ByteReader track(body, bodyAt, "track");
            file.tracks.push_back(readTrack(track, keep));
        }
    }
    return file;
}

} // namespace

SmfFile readSmf(std::span<const uint8_t> bytes) {
    return readSmfEvents(bytes, true);
}

void checkSmf(std::span<const uint8_t> bytes) {
    readSmfEvents(bytes, false);
}

std::vector<uint8_t> writeSmf(const SmfFile& file) {
    // The header keeps the track count in two bytes.
    if (file.tracks.size() > 0xFFFF) throw Error("MIDI file: more than 65535 tracks");
    std::vector<uint8_t> out{'M', 'T', 'h', 'd'};
    // The header length is always six, since only format, track count and division are written.
    putBigEndian(out, 6, 4);
    putBigEndian(out, file.format, 2);
    putBigEndian(out, static_cast<uint32_t>(file.tracks.size()), 2);
    putBigEndian(out, file.division, 2);
    for (const SmfTrack& track : file.tracks) {
        // The four zero bytes reserve the chunk length until the body's size is known.
        out.insert(out.end(), {'M', 'T', 'r', 'k', 0, 0, 0, 0});
        const size_t bodyStart = out.size();
        for (const SmfEvent& event : track.events)
            putEvent(out, event);
        // Adds delta 0, kSmfMeta, kMetaEndOfTrack and length 0 when the last event is not End of
        // Track; an End of Track earlier in the track is written as given.
        if (track.events.empty() || !isEndOfTrack(track.events.back()))
            out.insert(out.end(), {0x00, kSmfMeta, kMetaEndOfTrack, 0x00});
        const size_t length = out.size() - bodyStart;
        if (length > UINT32_MAX) throw Error("MIDI file: track longer than 4 GiB");
        // Big-endian into the four placeholder bytes just before bodyStart; a body of 300 bytes
        // becomes 00 00 01 2C.
        for (int i = 0; i < 4; ++i)
            out[bodyStart - 4 + i] = static_cast<uint8_t>(length >> (8 * (3 - i)));
    }
    return out;
}

} // namespace corvala::media
