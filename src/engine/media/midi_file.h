#pragma once
// The MIDI file component: holds tracks of events in memory, takes and gives
// them one at a time through the fields below, and writes Standard MIDI Files.
//
// Tracks are numbered as in the file, from 0: a saved recording holds a
// conductor track 0 (tempo, time signature) and the recorded track 1.
//
// Every DeltaTime is in milliseconds of the input clock. Appended events are
// kept exactly as given; a loaded file's ticks are turned into milliseconds
// through its tempo map. Saving turns milliseconds into ticks from the running
// absolute time, so rounding never accumulates.
//
// Message, Data1, Data2 and DeltaTime are one current-event buffer: writing
// them prepares an append, writing EventIndex fills them from the selected
// track. A loaded meta event reads as Message kSmfMeta (255) with its type in
// Data1; a SysEx event as kSmfSysEx or kSmfSysExEscape (240, 247) with Data1
// and Data2 0.
//
// The operations, by name and by their Action code (the numeric contract
// setAction keeps):
//   beginTrack       9  empty the selected track, so each recording is a new take
//   append           6  append the current event to the selected track
//   openForWriting   11 create a temporary file in FilePath's folder
//   writeTracks      5  write the file into it: conductor track from Tempo and
//                       TimeDivision, then tracks 1 up to the highest one held
//                       (at least track 1)
//   finishSave       2  complete the temporary file and rename it to FilePath
//   abandonSave      0  drop an unfinished save and its temporary file
// save() runs the last four in that order (11, 5, 2, 0), which leaves the file
// at FilePath and the component idle. A failing step throws corvala::Error,
// removes the temporary file and keeps any earlier file at FilePath; the
// steps after it do not run. Other Action codes throw corvala::Error.
//
// Threads: GUI thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/midi.h"
#include "engine/media/smf_codec.h"

namespace corvala::media {

class PendingFile;

class MidiFile {
  public:
    MidiFile();
    ~MidiFile();
    MidiFile(const MidiFile&) = delete;
    MidiFile& operator=(const MidiFile&) = delete;

    int16_t TimeDivision() const { return timeDivision_; }
    void setTimeDivision(int16_t ticksPerQuarter) { timeDivision_ = ticksPerQuarter; }
    int16_t Tempo() const { return tempo_; }
    void setTempo(int16_t beatsPerMinute) { tempo_ = beatsPerMinute; }

    int16_t Track() const { return track_; }
    // Throws corvala::Error for a negative number.
    void setTrack(int16_t track);
    // Events in the selected track; 0 for a track that holds none.
    int32_t EventCount() const;
    int32_t EventIndex() const { return eventIndex_; }
    // Counted from 1; throws corvala::Error outside 1..EventCount().
    void setEventIndex(int32_t index);

    int16_t Message() const { return current_.message; }
    void setMessage(int16_t status) { current_.message = status; }
    int16_t Data1() const { return current_.data1; }
    void setData1(int16_t value) { current_.data1 = value; }
    int16_t Data2() const { return current_.data2; }
    void setData2(int16_t value) { current_.data2 = value; }
    // Throws corvala::Error when the value does not fit 32 bits.
    int32_t DeltaTime() const;
    // Throws corvala::Error for a value that is not finite.
    void setDeltaTime(double ms);

    const std::string& FilePath() const { return filePath_; }
    void setFilePath(std::string path) { filePath_ = std::move(path); }

    // Empties the selected track (Action 9).
    void beginTrack();
    // Appends the current event to the selected track (Action 6).
    void append();
    // Sets the current event to message with deltaMs and appends it. Throws
    // corvala::Error, appending nothing, for a delta that is not finite.
    void append(const midi::Message& message, double deltaMs);

    // Writes every track to FilePath: openForWriting, writeTracks,
    // finishSave, abandonSave.
    void save();
    // Creates the temporary file next to FilePath (Action 11). Throws
    // corvala::Error without a FilePath or when the file cannot be made.
    void openForWriting();
    // Writes the tracks into the temporary file (Action 5). Throws
    // corvala::Error without an open file or for tracks a file cannot hold.
    void writeTracks();
    // Completes the temporary file and renames it to FilePath (Action 2).
    // Throws corvala::Error unless a file was opened and written.
    void finishSave();
    // Drops an unfinished save and its temporary file (Action 0).
    void abandonSave();

    // The numeric contract: runs the operation of an Action code above.
    void setAction(int16_t code);

    // Replaces every track with those of the file at path, for reading.
    // TimeDivision and Tempo stay as configured. Throws corvala::Error for a
    // file that cannot be read or is not a valid MIDI file.
    void Load(const std::string& path);

  private:
    struct Event {
        int16_t message = 0;
        int16_t data1 = 0;
        int16_t data2 = 0;
        double delta = 0; // milliseconds
    };

    std::vector<Event>& selectedTrack();
    SmfFile toSmf() const;

    int16_t timeDivision_ = 480;
    int16_t tempo_ = 120;
    int16_t track_ = 0;
    int32_t eventIndex_ = 0;
    Event current_;
    std::string filePath_;
    std::vector<std::vector<Event>> tracks_;
    std::unique_ptr<PendingFile> pending_; // from openForWriting to finishSave
    bool written_ = false;                 // writeTracks done on pending_
};

} // namespace corvala::media
