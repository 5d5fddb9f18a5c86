#include "engine/live/synth/synth_backend.h"

#include <algorithm>
#include <malloc.h>

#include "core/error.h"
#include "core/guard.h"
#include "core/midi.h"
#include "core/steady_ms.h"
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
        if (jack_ && postedTimed_.exchange(false)) jack_->clearSynthTimed();
        backend_.dropQueued();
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
    wake_.notify_all();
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
        loader_ = std::thread([this] { run(); });
    }
    making_ = true;
    Task make;
    make.kind = Task::Kind::Make;
    make.path = firstSoundFont_;
    // The Make goes first: what was sent before it waits for the engine.
    tasks_.push_front(std::move(make));
    wake_.notify_one();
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
        idle_.wait(lock, [&] { return (tasks_.empty() && !busy_) || stopping_; });
    }
    flush();
}

void SynthBackend::flush() {
    {
        // The messages behind a program change wait for it on the loader.
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [&] {
            return stopping_ || (!busyWithMessage_ &&
                                 std::none_of(tasks_.begin(), tasks_.end(), [](const Task& t) {
                                     return t.kind == Task::Kind::Message;
                                 }));
        });
    }
    if (writer_) writer_->flush();
}

void SynthBackend::dropQueued() {
    {
        std::lock_guard lock(mutex_);
        std::erase_if(tasks_, [](const Task& t) { return t.kind == Task::Kind::Message; });
    }
    if (writer_) writer_->drop();
}

void SynthBackend::post(const uint8_t* bytes, size_t length, Clock::time_point when) {
    if (length == 0) return;
    std::lock_guard lock(mutex_);
    if (isProgramChange(bytes, length))
        programs_[static_cast<size_t>(midi::channelOf(bytes[0]))] = bytes[1] & 0x7F;
    // Straight on while nothing waits and the engine is there: the order
    // stays that of the sends.
    if (engine_ && tasks_.empty() && !busy_ && !isProgramChange(bytes, length)) {
        handOn(bytes, length, when);
        return;
    }
    Task message;
    message.bytes.assign(bytes, bytes + length);
    message.when = when;
    enqueue(std::move(message));
}

void SynthBackend::enqueue(Task task) {
    tasks_.push_back(std::move(task));
    wake_.notify_one();
}

// With mutex_ held; the session's mutex is never held while taking ours.
void SynthBackend::attachToJack() {
    guarded("giving the synthesizer to the JACK client", [&] {
        jack_->attachSynth(engine_.get());
        attached_ = true;
    });
}

void SynthBackend::run() {
    preferBackgroundScheduling(); // reading SoundFonts never slows the window
    std::unique_lock lock(mutex_);
    while (true) {
        const auto ready = [&] { return stopping_ || !tasks_.empty(); };
        if (!releaseWanted_) {
            wake_.wait(lock, ready);
        } else if (!wake_.wait_for(lock, releaseRetry_, ready)) {
            SynthEngine* engine = engine_.get();
            lock.unlock();
            if (engine && releaseUnusedPrograms(*engine)) malloc_trim(0);
            lock.lock();
            continue;
        }
        if (stopping_) return;
        Task task = std::move(tasks_.front());
        tasks_.pop_front();
        busy_ = true;
        busyWithMessage_ = task.kind == Task::Kind::Message;
        SynthEngine* engine = engine_.get(); // only this thread replaces it
        lock.unlock();
        switch (task.kind) {
        case Task::Kind::Make:
        case Task::Kind::Use:
            make(task.path, task.done);
            break;
        case Task::Kind::Message:
            if (engine && isProgramChange(task.bytes.data(), task.bytes.size())) {
                const int channel = midi::channelOf(task.bytes[0]);
                loadProgram(*engine, channel, task.bytes[1] & 0x7F);
                handedOn_[static_cast<size_t>(channel)] = task.bytes[1] & 0x7F;
                releaseWanted_ = true;
                releaseMark_.reset();
                releaseRetry_ = std::chrono::milliseconds(500);
                changesDue_ = std::max(changesDue_, task.when);
            }
            if (engine) handOn(task.bytes.data(), task.bytes.size(), task.when);
            break;
        }
        // Once the changes waiting now are handed on, what they left; not
        // when that waits for JACK cycles (JackSession::flush holds the
        // session, which the window may be opening ports on): the next look,
        // half a second on, does that.
        if (releaseWanted_ && engine && task.kind == Task::Kind::Message && !changeInFlight_) {
            bool moreChanges = false;
            {
                std::lock_guard peek(mutex_);
                moreChanges = std::any_of(tasks_.begin(), tasks_.end(), [](const Task& t) {
                    return isProgramChange(t.bytes.data(), t.bytes.size());
                });
            }
            if (!moreChanges) releaseUnusedPrograms(*engine);
        }
        // Reading a SoundFont parses all of its presets again, and that
        // memory is freed at once: handed back to the system when all is read.
        if (task.kind != Task::Kind::Message ||
            isProgramChange(task.bytes.data(), task.bytes.size()))
            malloc_trim(0);
        lock.lock();
        busy_ = busyWithMessage_ = false;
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

// The loader thread, on an engine nobody plays yet: the programs last sent.
void SynthBackend::loadChannelPrograms(SynthEngine& engine) {
    std::array<int, 16> programs;
    {
        std::lock_guard lock(mutex_);
        programs = programs_;
    }
    handedOn_ = programs;
    releaseWanted_ = false;
    releaseMark_.reset();
    for (int c = 0; c < 16; ++c) {
        const int program = programs[static_cast<size_t>(c)];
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
        if (Clock::now() < changesDue_) return false;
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
        unused.reset(SynthEngine::programIndex(c, handedOn_[static_cast<size_t>(c)]));
    for (size_t i = 0; i < unused.size(); ++i)
        if (unused.test(i))
            guarded("letting go of a program's samples", [&] { engine.unloadProgram(i); });
    releaseWanted_ = false;
    return unused.any();
}

// The loader thread, or a sender while the loader is idle (mutex_ held).
void SynthBackend::handOn(const uint8_t* bytes, size_t length, Clock::time_point when) {
    if (jack_ && jack_->renders(engine_.get())) {
        jack_->postToSynth(bytes, length, steadyUsOf(when));
        if (isProgramChange(bytes, length)) changeInFlight_ = true;
    } else {
        writer_->post(bytes, length, when);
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
