#pragma once
// The sound-file player: plays a Standard MIDI File (format 0 or 1) to the
// output device chosen in the window, from a thread of its own that hands
// each event to the output kLookAhead before its instant (the playback's
// start instant plus the event's time), so the output writes it at that
// instant (a JACK output at its frame) and timing errors never add up over a
// long file.
//
// Threads: the public members are called on the GUI thread; the playback
// thread only posts to the output connection.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "engine/live/device_catalog.h"
#include "engine/live/sounding_notes.h"
#include "engine/media/smf_codec.h"
#include "engine/media/sound_player.h"

namespace corvala::media {

// One message of a file, ready to send at ms after the start of playback:
// 16 bytes, so a file of millions of events stays small. A channel message
// is held in place; a SysEx message lives in PlayList::sysex.
struct TimedMessage {
    double ms = 0;
    uint32_t sysex = 0; // index into PlayList::sysex when length is 0
    uint8_t length = 0; // bytes of a channel message, 0 for SysEx
    uint8_t bytes[3] = {};
};

struct PlayList {
    std::vector<TimedMessage> messages;
    std::vector<std::vector<uint8_t>> sysex; // whole messages, F0 first

    // The bytes of one message of this list.
    std::span<const uint8_t> bytesOf(const TimedMessage& m) const {
        if (m.length != 0) return {m.bytes, m.length};
        return sysex[m.sysex];
    }
};

// The channel messages of every track, and SysEx messages that are complete
// in one event, merged into one list in time order (of equal times, the
// earlier track first). Meta events only steer the timing.
PlayList playableMessages(const SmfFile& file);

// When one message was handed to the output: its time and the instant of
// posting, in ms after the start of playback, and the instant it is due.
struct SendTiming {
    double scheduledMs = 0;
    double postedMs = 0;
    std::chrono::steady_clock::time_point due;
};

class FilePlayer : public SoundPlayer {
  public:
    // How long before its instant a message goes to the output: more than a
    // JACK period of 4,096 frames at 48 kHz (85 ms), so the message is there
    // before the cycle that holds its frame begins.
    static constexpr std::chrono::milliseconds kLookAhead{150};

    // outputDeviceName gives the name of the output device chosen in the
    // window; PlayFile opens that device through the catalogue.
    FilePlayer(live::DeviceCatalog& catalog, std::function<std::string()> outputDeviceName);
    // Stops playback and frees the device.
    ~FilePlayer() override;
    FilePlayer(const FilePlayer&) = delete;
    FilePlayer& operator=(const FilePlayer&) = delete;

    // Stops what plays, reads and checks the file and starts playing it; the
    // playback thread turns it into messages, so even a file of millions of
    // events returns at once. Throws corvala::Error (and plays nothing) for a
    // file that cannot be read or is not a valid MIDI file, and for an output
    // that cannot be opened.
    void PlayFile(const std::string& path) override;
    // Ends the playback thread without waiting out its sleep, drops what it
    // handed to the output ahead of its instant, then releases every note it
    // left sounding and sends "all notes off" on each channel it used. Does
    // nothing when no playback was started since the last stop.
    void StopPlayback() override;
    // Stops, then closes the output device at once.
    void ReleasePlayer() override;

    // True until the last message's instant has passed and it is out.
    bool playing() const override;
    // Called on the playback thread right after each message is posted; takes
    // effect from the next PlayFile.
    void setTimingObserver(std::function<void(const SendTiming&)> observer);

  private:
    struct Playback;
    live::OutputConnection& openOutput();
    void run(Playback& playback);

    live::DeviceCatalog& catalog_;
    std::function<std::string()> outputDeviceName_;
    std::function<void(const SendTiming&)> timingObserver_;

    std::unique_ptr<live::OutputConnection> output_;
    std::string outputName_; // the device output_ is open on

    std::unique_ptr<Playback> playback_; // the thread's data; GUI reads it after join
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable stopRequested_;
    bool stopping_ = false; // guarded by mutex_
    bool playing_ = false;  // guarded by mutex_
};

} // namespace corvala::media
