#pragma once
// The outputs played by the built-in synthesizer: the system's default output
// (device id -1) and the built-in synthesizer itself (id 0). Both use one
// engine, made on the backend's loader thread (prepare(), or the first open)
// and kept, so reopening is instant. Opening never waits for it: what is sent
// meanwhile waits on the loader, in order, and plays once the SoundFont is
// there. When a JACK server answers as the engine is made, the program's JACK
// client renders it (two audio outputs, each message at its frame); otherwise
// it plays through an audio driver.
//
// Program changes reach the engine through the loader, which first reads the
// program's samples (SynthEngine::loadProgram) and only then hands the change
// on, so neither JACK's process thread nor the audio driver's ever reads a
// file. Messages sent while it loads wait behind the change, in order; the
// live path inside JACK's process thread goes on to the engine at once, so
// other channels keep sounding.
//
// Sending takes no lock and never waits, so a device thread (RtMidi's input
// thread on the live path without JACK) may send: while the loader has
// nothing to do a message goes straight on (to the JACK client's queue or the
// writer thread); otherwise it waits in the loader's lock-free inbox, and
// counts (inboxed_) keep the order: a message goes straight on only when no
// earlier one still waits.
//
// A program that no channel chooses any more is let go of (its samples freed)
// by the loader, once the engine has played the change and then been silent:
// a note still ringing with the program keeps it. While a program waits for
// that, the loader looks again after half a second, then less often (up to
// every 8 s); with no output playing the engine, or at rest, nothing waits.
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

#include "engine/live/device_catalog.h"
#include "engine/live/jack/jack_session.h"
#include "engine/live/midi_mailbox.h"
#include "engine/live/output_writer.h"
#include "engine/live/synth/synth_engine.h"

namespace corvala::live {

class SynthBackend : public MidiBackend {
  public:
    static constexpr const char* defaultOutputName = "Default MIDI output";
    static constexpr const char* synthesizerName = "Built-in synthesizer";

    // With `jack`, a Driver engine becomes a Jack one while its server
    // answers. `soundFont` empty: defaultSoundFont().
    explicit SynthBackend(SynthEngine::Audio audio, std::shared_ptr<JackSession> jack = {},
                          std::string soundFont = {});
    ~SynthBackend() override;

    // Starts making the engine on the loader thread (loading the SoundFont
    // and starting the audio driver take a while). Does nothing once the
    // engine exists or is being made. GUI thread.
    void prepare();

    // The engine, made on first use; waits for one being made. A failure
    // throws corvala::Error, and the next call tries again. GUI thread.
    SynthEngine& engine();

    // The SoundFont file in use, empty while none is loaded. GUI thread.
    std::string soundFont() const;

    // Loads another SoundFont into a new engine on the loader thread; once it
    // loaded, every output plays it with the channels' programs and volumes
    // kept. A file that cannot be loaded changes nothing. `done` is called on
    // the loader thread with an empty text, or with why it failed. GUI thread.
    using Done = std::function<void(const std::string& error)>;
    void useSoundFont(const std::string& path, Done done);

    // Waits until everything handed to the loader so far is done (programs
    // read, messages handed on, SoundFonts loaded). Not the loader thread.
    void settle();

    using Clock = std::chrono::steady_clock;
    // Any thread but JACK's process thread, without a lock or a wait: one
    // message for the engine at `when` (the zero instant: at once), in order
    // behind what waits on the loader.
    void post(const uint8_t* bytes, size_t length, Clock::time_point when = {});
    // GUI thread: drops the messages that wait; none of them is played after
    // this returns.
    void dropQueued();
    // Waits until what was posted for now is played (a SoundFont being
    // loaded is not waited for). Not the loader thread.
    void flush();

    std::vector<DeviceInfo> inputs() override { return {}; }
    std::vector<DeviceInfo> outputs() override;
    std::unique_ptr<InputConnection> openInput(const std::string& name,
                                               InputCallback callback) override;
    std::unique_ptr<OutputConnection> openOutput(const std::string& name) override;
    // The SoundFont of an engine that is made or being made (waiting for it);
    // none when it could not be made.
    void addInUse(InUse& in) override;

    // GUI thread: an output opened or closed (SynthOutput); its volume.
    void outputOpened();
    void outputClosed();
    uint16_t volumeLeft() const;
    uint16_t volumeRight() const;
    void setVolume(uint16_t left, uint16_t right);
    // The JACK session that renders the engine or may take it over, or null.
    // Any thread.
    JackSession* jackSession() const { return jack_.get(); }
    // Whether the JACK client renders the engine now. Not JACK's process
    // thread.
    bool rendersInJack() const;

  private:
    friend class SynthBackendProbe; // tests: holds mutex_

    // Making an engine: the first, or one with another SoundFont (Use).
    struct Task {
        enum class Kind { Make, Use } kind = Kind::Make;
        std::string path;
        Done done;
    };
    // With mutex_ held.
    void enqueue(Task task);
    void attachToJack();
    // The loader thread.
    void run();
    void make(const std::string& path, const Done& done);
    void takeMessage(MidiMailbox::Item& item);
    void loadProgram(SynthEngine& engine, int channel, int program);
    void loadChannelPrograms(SynthEngine& engine);
    // A sender while nothing waits on the loader, or the loader (mutex_
    // held): on to the engine that plays now.
    void handOn(const uint8_t* bytes, size_t length, int64_t atUs);
    bool releaseUnusedPrograms(SynthEngine& engine);

    SynthEngine::Audio audio_;
    std::shared_ptr<JackSession> jack_;
    std::string firstSoundFont_;
    bool inJack_ = false; // the engines are Jack ones

    mutable std::mutex mutex_;
    std::condition_variable idle_;
    std::deque<Task> tasks_;
    bool making_ = false; // a Make task waits or runs
    std::atomic<bool> stopping_{false};
    bool attached_ = false; // the JACK client renders engine_, or takes it when it can
    std::unique_ptr<SynthEngine> engine_;
    std::string makeError_; // why the last Make failed
    int openOutputs_ = 0;
    uint16_t left_ = 65535, right_ = 65535;
    std::array<int, 16> programs_{}; // the loader's: as last handed on, kept across SoundFonts
    std::atomic<bool> changeInFlight_{false}; // a program change went to JACK's process thread

    // What senders read without a lock: the engine messages go to (the
    // loader sets it), the tasks not yet done and the messages in the inbox
    // not yet handed on (each counted before it is queued, and uncounted by
    // the loader with mutex_ held, once handed on or dropped).
    std::atomic<SynthEngine*> playing_{nullptr};
    std::atomic<uint32_t> tasksWaiting_{0};
    std::atomic<uint32_t> inboxed_{0};
    std::atomic<uint32_t> dropRound_{0}; // dropQueued() bumps it, with mutex_ held
    MidiMailbox inbox_;
    std::counting_semaphore<> work_{0}; // a task, a message or the end
    // The loader thread: whether a program that no channel chooses any more
    // may still be kept (then, once the engine has played the changes, the
    // renders it had done).
    bool releaseWanted_ = false;
    int64_t changesDueUs_ = 0; // when the last change handed on is played (steadyUsOf)
    std::optional<uint64_t> releaseMark_;
    uint64_t releaseSeen_ = 0; // the renders at the last look
    std::chrono::milliseconds releaseRetry_{500};
    std::thread loader_;
    std::unique_ptr<OutputWriter> writer_; // without JACK; plays into engine_
};

} // namespace corvala::live
