/*
 * Keeps MIDI tracks as vectors of millisecond-timed events and moves them in and out through one
 * current-event buffer: setters fill current_, append copies it into the selected track, and
 * setEventIndex copies a stored event back into it. Saving runs in steps that share pending_ and
 * written_: openForWriting creates a PendingFile, writeTracks encodes toSmf's result into it,
 * finishSave commits it, and abandonSave drops it. setAction maps numeric codes to these steps.
 * toSmf turns milliseconds into ticks from Tempo and TimeDivision, and Load goes the other way
 * through the file's TempoMap, replacing every track.
 */
#include "engine/media/midi_file.h"

#include <algorithm>
#include <cmath>

#include "core/error.h"
#include "engine/media/smf_file_io.h"
#include "engine/media/tempo_map.h"

namespace corvala::media {

namespace {

// Whether a Standard MIDI File can hold the event as a channel message.
bool isStorableChannelMessage(int16_t message, int16_t data1, int16_t data2) {
    // Only channel statuses pass, so toSmf drops the meta and SysEx events a loaded file produced
    // instead of writing them.
    if (!midi::isChannelStatus(message)) return false;
    // data2 is checked only for two-data-byte messages, so for the others its value does not
    // matter here.
    const bool needsData2 = midi::channelDataLength(message) == 2;
    return midi::isDataByte(data1) && (!needsData2 || midi::isDataByte(data2));
}

// delta stays 0, so each conductor event sits at tick 0.
SmfEvent metaEvent(uint8_t type, std::vector<uint8_t> payload) {
    SmfEvent event;
    event.status = kSmfMeta;
    event.metaType = type;
    event.payload = std::move(payload);
    return event;
}

} // namespace

MidiFile::MidiFile() = default;
MidiFile::~MidiFile() = default;

void MidiFile::setTrack(int16_t track) {
    // Only negatives are rejected; a number past the held tracks is accepted, and selectedTrack
    // grows tracks_ on the first write to it.
    if (track < 0) throw Error("MidiFile: track " + std::to_string(track) + " is negative");
    track_ = track;
}

int32_t MidiFile::EventCount() const {
    // A track not yet created reads as empty, without growing tracks_.
    const auto index = static_cast<size_t>(track_);
    return index < tracks_.size() ? static_cast<int32_t>(tracks_[index].size()) : 0;
}

void MidiFile::setEventIndex(int32_t index) {
    const int32_t count = EventCount();
    // On an empty track every index throws, and eventIndex_ and current_ keep their values.
    if (index < 1 || index > count)
        throw Error("MidiFile: EventIndex " + std::to_string(index) + " outside 1.." +
                    std::to_string(count) + " of track " + std::to_string(track_));
    eventIndex_ = index;
    // Copies the stored event into the buffer, so later setters change only this copy until it is
    // appended.
    current_ = tracks_[static_cast<size_t>(track_)][static_cast<size_t>(index - 1)];
}

int32_t MidiFile::DeltaTime() const {
    // Rounds to whole milliseconds, e.g. 12.5 becomes 13; the negated comparison also rejects NaN.
    const double rounded = std::round(current_.delta);
    if (!(rounded >= INT32_MIN && rounded <= INT32_MAX))
        throw Error("MidiFile: DeltaTime " + std::to_string(current_.delta) +
                    " does not fit 32 bits");
    return static_cast<int32_t>(rounded);
}

void MidiFile::setDeltaTime(double ms) {
    // Keeping every stored delta finite keeps toSmf's running absoluteMs finite.
    if (!std::isfinite(ms)) throw Error("MidiFile: DeltaTime is not a finite number");
    current_.delta = ms;
}

std::vector<MidiFile::Event>& MidiFile::selectedTrack() {
    const auto index = static_cast<size_t>(track_);
    // Skipped tracks are created empty, e.g. selecting track 3 while one track is held adds tracks
    // 1, 2 and 3.
    if (index >= tracks_.size()) tracks_.resize(index + 1);
    return tracks_[index];
}

void MidiFile::beginTrack() {
    // eventIndex_ returns to 0 because earlier indices no longer name events.
    selectedTrack().clear();
    eventIndex_ = 0;
}

void MidiFile::append() {
    selectedTrack().push_back(current_);
}

void MidiFile::append(const midi::Message& message, double deltaMs) {
    // All setters run before the append, so when setDeltaTime throws the buffer already holds the
    // new message fields but nothing is appended.
    setMessage(message.status);
    setData1(message.data1);
    setData2(message.data2);
    setDeltaTime(deltaMs);
    append();
}

// When a step throws, abandonSave does not run; writeTracks and finishSave reset pending_
// themselves on failure, and PendingFile's destructor discards its temporary file.
void MidiFile::save() {
    openForWriting();
    writeTracks();
    finishSave();
    abandonSave();
}

void MidiFile::openForWriting() {
    if (filePath_.empty()) throw Error("MidiFile: no FilePath to write");
    // Resetting first drops any earlier unfinished save and its temporary file; clearing written_
    // keeps finishSave from committing a file that was not written.
    pending_.reset();
    written_ = false;
    pending_ = std::make_unique<PendingFile>(filePath_);
}

void MidiFile::writeTracks() {
    if (!pending_) throw Error("MidiFile: writeTracks (5) without openForWriting (11)");
    try {
        // toSmf and writeSmf run before any byte is written, so a Tempo or delta the format cannot
        // hold throws while the temporary file is still empty, and the reset removes it.
        pending_->write(writeSmf(toSmf()));
    } catch (...) {
        pending_.reset();
        throw;
    }
    // Set only after the whole write succeeded, which finishSave requires.
    written_ = true;
}

void MidiFile::finishSave() {
    // The reset also drops an opened but unwritten file when finishSave is called too early.
    if (!pending_ || !written_) {
        pending_.reset();
        throw Error("MidiFile: finishSave (2) without openForWriting and writeTracks (11, 5)");
    }
    try {
        pending_->commit();
    } catch (...) {
        pending_.reset();
        throw;
    }
    // After a successful commit nothing is left to unlink, so the reset only releases the object.
    pending_.reset();
}

void MidiFile::abandonSave() {
    pending_.reset();
}

void MidiFile::setAction(int16_t code) {
    // Each code runs one step; the order between steps is enforced only by the checks inside
    // writeTracks and finishSave.
    switch (code) {
    case 9:
        return beginTrack();
    case 6:
        return append();
    case 11:
        return openForWriting();
    case 5:
        return writeTracks();
    case 2:
        return finishSave();
    case 0:
        return abandonSave();
    default:
        throw Error("MidiFile: unknown Action code " + std::to_string(code));
    }
}

SmfFile MidiFile::toSmf() const {
    // Both are int16_t, so passing this check keeps TimeDivision within 1..32767 for the uint16_t
    // cast and keeps the tempo division below away from zero.
    if (tempo_ <= 0 || timeDivision_ <= 0)
        throw Error("MidiFile: Tempo " + std::to_string(tempo_) + " and TimeDivision " +
                    std::to_string(timeDivision_) + " must be positive");
    SmfFile file;
    file.format = 1;
    file.division = static_cast<uint16_t>(timeDivision_);

    // Microseconds per quarter note: tempo 120 gives 60000000 / 120 = 500000. Three bytes hold at
    // most 0xFFFFFF, so tempo 3 (20000000) throws and tempo 4 (15000000) passes.
    const auto micros = static_cast<uint32_t>(std::lround(60'000'000.0 / tempo_));
    if (micros > 0xFFFFFF)
        throw Error("MidiFile: Tempo " + std::to_string(tempo_) + " is too slow for a file");
    SmfTrack conductor;
    conductor.events.push_back(
        metaEvent(kMetaTempo, {static_cast<uint8_t>(micros >> 16),
                               static_cast<uint8_t>(micros >> 8), static_cast<uint8_t>(micros)}));
    conductor.events.push_back(metaEvent(kMetaTimeSignature, {4, 2, 24, 8})); // 4/4
    file.tracks.push_back(std::move(conductor));

    // TimeDivision 480 at tempo 120 gives 480 * 120 / 60000 = 0.96 ticks per ms, so an event 1000
    // ms in lands on tick 960.
    const double ticksPerMs = timeDivision_ * static_cast<double>(tempo_) / 60000.0;
    // Writes tracks 1 up to the last one held, and track 1 even when tracks_ holds zero or one
    // track; tracks_[0] is never written, and the conductor takes its place.
    const size_t lastTrack = std::max<size_t>(1, tracks_.size() == 0 ? 0 : tracks_.size() - 1);
    for (size_t t = 1; t <= lastTrack; ++t) {
        SmfTrack track;
        double absoluteMs = 0;
        double writtenTicks = 0; // absolute tick of the last written event
        if (t < tracks_.size()) {
            for (const Event& event : tracks_[t]) {
                // Skipped events still advance the clock, so their time carries over.
                absoluteMs += event.delta;
                if (!isStorableChannelMessage(event.message, event.data1, event.data2)) continue;
                // Rounding the absolute time rather than each delta stops errors from adding up;
                // the max keeps ticks from going back after a negative delta, e.g. absolute ticks
                // 10, 8, 12 are written as deltas 10, 0, 2.
                const double ticks = std::max(std::round(absoluteMs * ticksPerMs), writtenTicks);
                // Checked here so the error names the track before putVarLen would reject the same
                // delta.
                if (ticks - writtenTicks > kSmfMaxVarLen)
                    throw Error("MidiFile: a pause of " + std::to_string(ticks - writtenTicks) +
                                " ticks in track " + std::to_string(t) + " is too long to write");
                SmfEvent out;
                out.delta = static_cast<uint32_t>(ticks - writtenTicks);
                out.status = static_cast<uint8_t>(event.message);
                out.data1 = static_cast<uint8_t>(event.data1);
                // For one-data-byte messages data2 keeps SmfEvent's 0, so putEvent's check, which
                // tests data2 as well, never sees a leftover value.
                if (midi::channelDataLength(out.status) == 2)
                    out.data2 = static_cast<uint8_t>(event.data2);
                track.events.push_back(std::move(out));
                writtenTicks = ticks;
            }
        }
        file.tracks.push_back(std::move(track));
    }
    return file;
}

void MidiFile::Load(const std::string& path) {
    const std::vector<uint8_t> bytes = readFileBytes(path);
    SmfFile file;
    // Codec errors get the path put in front; readFileBytes errors already name it.
    try {
        file = readSmf(bytes);
    } catch (const Error& error) {
        throw Error(path + ": " + error.what());
    }
    // Built once from the whole parsed file and used to convert the absolute ticks of every track.
    const TempoMap tempoMap(file);
    std::vector<std::vector<Event>> tracks;
    for (const SmfTrack& smfTrack : file.tracks) {
        std::vector<Event> track;
        track.reserve(smfTrack.events.size());
        // 64 bits, so adding many deltas of up to kSmfMaxVarLen cannot overflow.
        uint64_t tick = 0;
        double previousMs = 0;
        for (const SmfEvent& in : smfTrack.events) {
            tick += in.delta;
            // Whole milliseconds from the absolute time, so rounding never drifts.
            const double ms = std::round(tempoMap.toMs(tick));
            Event event;
            event.message = in.status;
            // Meta events carry their type in data1, SysEx events keep data1 and data2 at 0, and
            // no payload is kept.
            if (in.status == kSmfMeta) {
                event.data1 = in.metaType;
            } else if (midi::isChannelStatus(in.status)) {
                event.data1 = in.data1;
                event.data2 = in.data2;
            }
            // Deltas between rounded absolute times: events at 10.4 and 20.6 ms become 10 and 21,
            // giving deltas 10 and 11.
            event.delta = ms - previousMs;
            previousMs = ms;
            track.push_back(event);
        }
        tracks.push_back(std::move(track));
    }
    // Tracks are replaced only after every one has converted, so a read that throws leaves the old
    // tracks in place.
    tracks_ = std::move(tracks);
    // The buffer is cleared, so fields read before setEventIndex give zeros.
    eventIndex_ = 0;
    current_ = Event{};
}

} // namespace corvala::media
