#include "engine/live/synth/synth_backend.h"

#include <algorithm>
#include <malloc.h>

#include "core/error.h"
#include "core/guard.h"
#include "core/midi.h"
#include "core/steady_ms.h"
#include "core/thread_name.h"
#include "engine/live/jack/jack_quiet.h"
#include "engine/live/realtime_priority.h"

namespace corvala::live {

namespace {

class SynthOutput : public OutputConnection {
  public:
    explicit SynthOutput(SynthBackend& backend) : backend_(backend), jack_(backend.jackSession()) {
        backend_.outputOpened();
    }
    ~SynthOutput() override { backend_.outputClosed(); }
    // Inside JACK's process thread (the live path) straight to the engine at
    // the frame of `when`; from elsewhere through the backend, in order.
    void post(const uint8_t* bytes, size_t length, Clock::time_point when) override {
        if (when != Clock::time_point{}) postedTimed_.store(true, std::memory_order_relaxed);
        if (jack_ && jack_->onProcessThread())
            jack_->postToSynth(bytes, length, steadyUsOf(when));
        else
            backend_.post(bytes, length, when);
    }
    // Only what was posted for an instant can wait in JACK's client; the
    // clear waits for its cycles (on the window's thread, when an output
    // closes as another is chosen at start).
    void dropQueued() override {
        // The loader hands nothing dropped on once the backend returns, so
        // the JACK client's queue is cleared after it.
        backend_.dropQueued();
        if (jack_ && postedTimed_.exchange(false)) jack_->clearSynthTimed();
    }
    void flush() override {
        backend_.flush();
        if (jack_ && backend_.rendersInJack()) jack_->flush();
    }
    bool volumeSupported() const override { return true; }
    uint16_t volumeLeft() const override { return backend_.volumeLeft(); }
    uint16_t volumeRight() const override { return backend_.volumeRight(); }
    void setVolume(uint16_t left, uint16_t right) override { backend_.setVolume(left, right); }

  private:
    SynthBackend& backend_;
    JackSession* jack_;
    std::atomic<bool> postedTimed_{false};
};

bool isProgramChange(const uint8_t* bytes, size_t length) {
    return length >= 2 && midi::kindOf(bytes[0]) == midi::kProgramChange;
}

} // namespace

SynthBackend::SynthBackend(SynthEngine::Audio audio, std::shared_ptr<JackSession> jack,
                           std::string soundFont)
    : audio_(audio), jack_(std::move(jack)), firstSoundFont_(std::move(soundFont)) {
    // Here on the GUI thread, not in the loader: setting the environment
    // races with every other thread that reads it.
    forbidJackServerStart();
}

// What waits on the loader is dropped, a load in progress finishes; the JACK
// client lets go of the engine first.
SynthBackend::~SynthBackend() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        tasks_.clear();
    }
    idle_.notify_all();
    work_.release();
    if (loader_.joinable()) loader_.join();
    writer_.reset(); // it plays into engine_
    if (attached_) guarded("letting go of the synthesizer", [&] { jack_->attachSynth(nullptr); });
}

void SynthBackend::prepare() {
    std::lock_guard lock(mutex_);
    if (engine_ || making_) return;
    if (!loader_.joinable()) {
        inJack_ = audio_ == SynthEngine::Audio::Driver && jack_ && jack_->serverAnswers();
        // Until the JACK client renders the engine (without a server, or
        // before one answers) a writer thread plays each message at its
        // instant; what it holds when JACK takes over goes on through JACK.
        writer_ = std::make_unique<OutputWriter>([this](const uint8_t* bytes, size_t length) {
            std::lock_guard engineLock(mutex_);
            if (!engine_) return;
            if (jack_ && jack_->renders(engine_.get()))
                jack_->postToSynth(bytes, length, 0);
            else
                engine_->send(bytes, length);
        });
        loader_ = std::thread([this] {
            nameThisThread("corvala-loader");
            run();
        });
    }
    making_ = true;
    Task make;
    make.kind = Task::Kind::Make;
    make.path = firstSoundFont_;
    // The Make goes first: what was sent before it waits for the engine.
    tasks_.push_front(std::move(make));
    tasksWaiting_.fetch_add(1);
    work_.release();
}

bool SynthBackend::rendersInJack() const {
    std::lock_guard lock(mutex_);
    return jack_ && engine_ && jack_->renders(engine_.get());
}

void SynthBackend::addInUse(InUse& in) {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] { return !making_; });
    if (engine_) in.soundFont = engine_->soundFontPath();
}

SynthEngine& SynthBackend::engine() {
    prepare();
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] { return !making_; });
    if (!engine_) throw Error(makeError_);
    // A JACK client that could not take it (its server went away meanwhile)
    // is asked again.
    if (inJack_ && !attached_) attachToJack();
    return *engine_;
}

std::string SynthBackend::soundFont() const {
    std::lock_guard lock(mutex_);
    return engine_ ? engine_->soundFontPath() : std::string();
}

void SynthBackend::useSoundFont(const std::string& path, Done done) {
    prepare();
    std::lock_guard lock(mutex_);
    Task use;
    use.kind = Task::Kind::Use;
    use.path = path;
    use.done = std::move(done);
    enqueue(std::move(use));
}

void SynthBackend::settle() {
    {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [&] { return (tasksWaiting_ == 0 && inboxed_ == 0) || stopping_; });
    }
    flush();
}

void SynthBackend::flush() {
    {
        // The messages behind a program change wait for it on the loader.
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [&] { return inboxed_ == 0 || stopping_; });
    }
    if (writer_) writer_->flush();
}

void SynthBackend::dropQueued() {
    {
        std::lock_guard lock(mutex_);
        dropRound_.fetch_add(1);
    }
    if (writer_) writer_->drop();
}

void SynthBackend::post(const uint8_t* bytes, size_t length, Clock::time_point when) {
    if (length == 0) return;
    // Straight on while nothing waits: the loader uncounts a message only
    // once it has handed it on (release), so this one follows it (acquire).
    if (!isProgramChange(bytes, length) && tasksWaiting_.load() == 0 && inboxed_.load() == 0) {
        handOn(bytes, length, steadyUsOf(when));
        return;
    }
    inboxed_.fetch_add(1);
    if (!inbox_.push(bytes, length, steadyUsOf(when), dropRound_.load()))
        inboxed_.fetch_sub(1); // counted as lost; the loader's wake-up tells a flush()
    work_.release();
}

void SynthBackend::enqueue(Task task) {
    tasks_.push_back(std::move(task));
    tasksWaiting_.fetch_add(1);
    work_.release();
}

// With mutex_ held; the session's mutex is never held while taking ours.
void SynthBackend::attachToJack() {
    bool given = false;
    guarded("giving the synthesizer to the JACK client", [&] {
        jack_->attachSynth(engine_.get());
        given = true;
    });
    attached_ = true;
    if (given) return;
    // The server went away as the engine was made: no engine that may go is
    // rendered, and the client that comes back with the server takes this
    // one.
    jack_->attachSynth(nullptr);
    jack_->offerSynth(engine_.get(), [] {});
}

// Engines first, then the inbox's messages in order, each done before the
// next is taken. Reading a SoundFont or a program parses and frees memory:
// handed back to the system when all is read.
void SynthBackend::run() {
    preferBackgroundScheduling(); // reading SoundFonts never slows the window
    for (;;) {
        if (!releaseWanted_) {
            work_.acquire();
        } else if (!work_.try_acquire_for(releaseRetry_)) {
            if (stopping_) return;
            SynthEngine* engine = engine_.get();
            if (engine && releaseUnusedPrograms(*engine)) malloc_trim(0);
            continue;
        }
        for (;;) {
            if (stopping_) return;
            std::unique_lock lock(mutex_);
            if (!tasks_.empty()) {
                Task task = std::move(tasks_.front());
                tasks_.pop_front();
                lock.unlock();
                make(task.path, task.done);
                malloc_trim(0);
                lock.lock();
                tasksWaiting_.fetch_sub(1);
                idle_.notify_all();
                continue;
            }
            lock.unlock();
            MidiMailbox::Item item;
            // One still being pushed is there at its sender's own wake-up.
            if (!inbox_.pop(item)) break;
            takeMessage(item);
        }
        {
            // A flush() waits on a message its sender could not queue.
            std::lock_guard lock(mutex_);
            idle_.notify_all();
        }
        // Once the changes waiting now are handed on, what they left; not
        // when that waits for JACK cycles (JackSession::flush holds the
        // session, which the window may be opening ports on): the next look,
        // half a second on, does that.
        // Later looks come only when the wait above times out: a wake-up
        // for a message is not half a second of the engine's time.
        SynthEngine* engine = engine_.get();
        if (releaseWanted_ && !releaseMark_ && engine && !changeInFlight_ &&
            releaseUnusedPrograms(*engine))
            malloc_trim(0);
    }
}

// The loader thread: a message from the inbox, its program read first.
void SynthBackend::takeMessage(MidiMailbox::Item& item) {
    const uint8_t* bytes = inbox_.bytesOf(item);
    const bool change = isProgramChange(bytes, item.length);
    const int channel = midi::channelOf(bytes[0]);
    SynthEngine* engine = engine_.get(); // only this thread replaces it
    if (engine && change && !MidiMailbox::cleared(item, dropRound_)) {
        loadProgram(*engine, channel, bytes[1] & 0x7F);
        malloc_trim(0);
        // What this change leaves may be let go of once it is played.
        releaseWanted_ = true;
        releaseMark_.reset();
        releaseRetry_ = std::chrono::milliseconds(500);
        changesDueUs_ = std::max(changesDueUs_, item.atUs);
    }
    {
        // dropQueued() moves the round on with mutex_ held: nothing it
        // dropped is handed on after it returns.
        std::lock_guard lock(mutex_);
        if (!MidiMailbox::cleared(item, dropRound_)) {
            if (change) programs_[static_cast<size_t>(channel)] = bytes[1] & 0x7F;
            handOn(bytes, item.length, item.atUs);
        }
        inbox_.release(item);
        inboxed_.fetch_sub(1);
        idle_.notify_all();
    }
}

// The loader thread: a new engine with the SoundFont at `path` (the default
// one when empty) takes the place of the old, with the channels' programs
// read and chosen before it plays. A failure keeps the old engine.
void SynthBackend::make(const std::string& path, const Done& done) {
    std::unique_ptr<SynthEngine> made;
    std::string error;
    try {
        made =
            std::make_unique<SynthEngine>(inJack_ ? SynthEngine::Audio::Jack : audio_, path, false);
        loadChannelPrograms(*made);
    } catch (const std::exception& e) {
        error = e.what();
    }
    std::unique_ptr<SynthEngine> old;
    {
        std::lock_guard lock(mutex_);
        if (made) {
            made->setVolume(left_, right_);
            for (int i = 0; i < openOutputs_; ++i)
                made->outputOpened();
            old = std::move(engine_);
            engine_ = std::move(made);
            playing_.store(engine_.get());
            if (inJack_) {
                attachToJack(); // once it returns, the old one is not used
            } else if (jack_ && audio_ == SynthEngine::Audio::Driver) {
                SynthEngine* engine = engine_.get();
                if (old && jack_->renders(old.get())) {
                    // JACK took the engine before over: it takes this one too.
                    engine->stopAudioDriver();
                    attachToJack();
                } else {
                    // Made while no server answered: the JACK client takes it
                    // over as soon as one does (started before the server).
                    jack_->offerSynth(engine, [engine] { engine->stopAudioDriver(); });
                    attached_ = true;
                }
            }
        } else if (!engine_) {
            makeError_ = error;
        }
        making_ = false;
        idle_.notify_all();
    }
    if (!error.empty() && !done) logLine(error);
    if (done) done(error);
}

// The loader thread, on an engine nobody plays yet: the programs last handed
// on.
void SynthBackend::loadChannelPrograms(SynthEngine& engine) {
    releaseWanted_ = false;
    releaseMark_.reset();
    for (int c = 0; c < 16; ++c) {
        const int program = programs_[static_cast<size_t>(c)];
        engine.loadProgram(c, program);
        const uint8_t change[2] = {static_cast<uint8_t>(midi::kProgramChange | c),
                                   static_cast<uint8_t>(program)};
        engine.send(change, sizeof change);
    }
}

// The loader thread. Reading a program counts the uses of samples that
// programs share, as does a program change that JACK's process thread
// applies: one handed on before waits until a cycle has applied it.
void SynthBackend::loadProgram(SynthEngine& engine, int channel, int program) {
    if (engine.programLoaded(channel, program)) return;
    if (changeInFlight_) jack_->flush();
    changeInFlight_ = false;
    guarded("reading the program's samples", [&] { engine.loadProgram(channel, program); });
}

// The loader thread: unpins the programs that no channel chooses, once the
// engine has played the changes that left them and then had no voice (a
// ringing note keeps its program's samples); true when it let go of one.
// Until then it is asked again, less often the longer notes ring; an engine
// that renders nothing (no output open) is asked again at the next change.
bool SynthBackend::releaseUnusedPrograms(SynthEngine& engine) {
    if (!releaseMark_) {
        // The changes handed on are played first (a file's are sent ahead).
        if (steadyUsOf(Clock::now()) < changesDueUs_) return false;
        if (changeInFlight_) jack_->flush();
        changeInFlight_ = false;
        if (writer_) writer_->flush();
        engine.watchVoices(true);
        releaseMark_ = engine.renders();
        // While the engine plays, renders follow within a period or two.
        for (int i = 0; i < 50 && !engine.silentSince(*releaseMark_); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        releaseSeen_ = *releaseMark_;
        if (!engine.silentSince(*releaseMark_)) return false;
    } else if (!engine.silentSince(*releaseMark_)) {
        const uint64_t renders = engine.renders();
        if (renders == releaseSeen_) releaseWanted_ = false;
        releaseSeen_ = renders;
        releaseRetry_ = std::min(2 * releaseRetry_, std::chrono::milliseconds(8000));
        if (!releaseWanted_) engine.watchVoices(false);
        return false;
    }
    engine.watchVoices(false);
    std::bitset<256> unused = engine.loadedPrograms();
    for (int c = 0; c < 16; ++c)
        unused.reset(SynthEngine::programIndex(c, programs_[static_cast<size_t>(c)]));
    for (size_t i = 0; i < unused.size(); ++i)
        if (unused.test(i))
            guarded("letting go of a program's samples", [&] { engine.unloadProgram(i); });
    releaseWanted_ = false;
    return unused.any();
}

// Lock-free. Without an engine (none could be made) nothing plays it.
void SynthBackend::handOn(const uint8_t* bytes, size_t length, int64_t atUs) {
    SynthEngine* engine = playing_.load();
    if (!engine) return;
    if (jack_ && jack_->renders(engine)) {
        jack_->postToSynth(bytes, length, atUs);
        if (isProgramChange(bytes, length)) changeInFlight_ = true;
    } else {
        writer_->post(bytes, length, atUs == 0 ? Clock::time_point{} : steadyInstantOfUs(atUs));
    }
}

std::vector<DeviceInfo> SynthBackend::outputs() {
    return {{defaultOutputName, DeviceKind::Builtin}, {synthesizerName, DeviceKind::Builtin}};
}

std::unique_ptr<InputConnection> SynthBackend::openInput(const std::string& name, InputCallback) {
    throw Error("MIDI input \"" + name + "\" is not available");
}

std::unique_ptr<OutputConnection> SynthBackend::openOutput(const std::string& name) {
    if (name != defaultOutputName && name != synthesizerName)
        throw Error("MIDI output \"" + name + "\" is not available");
    prepare();
    {
        std::lock_guard lock(mutex_);
        if (engine_ && inJack_ && !attached_) attachToJack();
    }
    return std::make_unique<SynthOutput>(*this);
}

void SynthBackend::outputOpened() {
    std::lock_guard lock(mutex_);
    ++openOutputs_;
    if (engine_) engine_->outputOpened();
}

void SynthBackend::outputClosed() {
    std::lock_guard lock(mutex_);
    --openOutputs_;
    if (engine_) engine_->outputClosed();
}

uint16_t SynthBackend::volumeLeft() const {
    std::lock_guard lock(mutex_);
    return left_;
}

uint16_t SynthBackend::volumeRight() const {
    std::lock_guard lock(mutex_);
    return right_;
}

void SynthBackend::setVolume(uint16_t left, uint16_t right) {
    std::lock_guard lock(mutex_);
    left_ = left;
    right_ = right;
    if (engine_) engine_->setVolume(left, right);
}

} // namespace corvala::live
