#pragma once
// The program's one JACK client, "Corvala": its life and its connections. It
// lists the server's MIDI ports, tells whether the server is there, and owns
// the program's MIDI input and output ports. Its process callback runs the
// output's MidiCycle over the ports' buffers (each input event handed to the
// open input's callback, what it sends written at that same frame of the same
// cycle) and then, with a synthesizer attached, SynthRender into its two audio
// outputs. The client is opened at the first need.
// The server's own notifications (a port or client registered or gone, the
// server shut down; on JACK's notification thread) wake a watcher thread
// (normal priority), which makes again each chosen connection whose ports are
// both there (a port that blinked, a client restarted), connects the
// synthesizer's outputs to playback ports whenever they appear, and passes the
// news on for the device lists. Without a server JACK has no event to give:
// only then the watcher tries once a second to open the client (the one slow
// fallback), whether the program started before the server or the server went
// away; with the client come back its ports, the synthesizer's outputs and
// rendering, and every connection chosen through it.
// Only the watcher opens the client, and it holds none of the session's locks
// while JACK's library opens it (an open met by a server shutting down can
// stay in the library for good, so none is tried in the kAfterGone after the
// server said it goes); the opened client is published afterwards.
// A thread that needs the client asks the watcher and waits at most
// kOpenWait for it, and not at all while an earlier open is still stuck.
// A client the server took away is let go unclosed and its callbacks are cut
// off from the session: PipeWire's JACK may still call them.
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/live/device_catalog.h"
#include "engine/live/jack/jack_audio_source.h"
#include "engine/live/jack/midi_cycle.h"
#include "engine/live/jack/synth_render.h"

typedef struct _jack_client jack_client_t;
typedef struct _jack_port jack_port_t;
typedef uint32_t jack_nframes_t;

namespace corvala::live {

// The name of the server the program's JACK clients talk to: as the JACK
// library chooses it, $JACK_DEFAULT_SERVER or else "default". Any thread.
std::string jackServerName();

class JackSession {
  public:
    // How the watcher opens a client (by default jack_client_open for the
    // program's client name, never starting a server). Called on the watcher
    // thread, with no lock of the session held; may return null.
    using Opener = std::function<jack_client_t*()>;
    // The longest a thread waits for the watcher's open, and the destructor
    // for the watcher to end; a watcher still inside an open then is left
    // to it, and whatever it opens is never used.
    static constexpr std::chrono::milliseconds kOpenWait{2000};
    // No open so soon after the server said it goes: one that meets the
    // server shutting down is the one that can stay in the library.
    static constexpr std::chrono::milliseconds kAfterGone{500};

    explicit JackSession(Opener open = {});
    ~JackSession();
    JackSession(const JackSession&) = delete;
    JackSession& operator=(const JackSession&) = delete;

    // True while a JACK server answers: the kept client is alive, or a new one
    // could be opened. Never starts a server and never prints. GUI thread.
    bool serverAnswers();

    // The server's MIDI ports, the program's own left out: sources (ports
    // that send, outputs of other clients) or destinations. Physical ports
    // are Hardware, others Software. Empty without a server. GUI thread.
    std::vector<DeviceInfo> midiPorts(bool sources);

    // GUI thread. The program's input port, connected from source unless it
    // is empty (then it waits for others to connect); throws corvala::Error
    // when that fails. One input at a time.
    std::unique_ptr<InputConnection> openInput(const std::string& source, InputCallback callback);
    // GUI thread. The program's output port, connected to destination unless
    // it is empty.
    std::unique_ptr<OutputConnection> openOutput(const std::string& destination);

    // Any thread, no lock: the message goes out at the frame of atUs
    // (steadyUsOf(); 0 or past: at the next cycle's start). Inside the process
    // callback's input dispatch it is written at the frame of the input event
    // being handled.
    void post(const uint8_t* bytes, size_t length, int64_t atUs);
    // GUI thread: waits (briefly, never while the server is gone) until what
    // was posted for now reached a cycle.
    void flush();
    // GUI thread: drops what waits for its instant; none of it goes out
    // after this returns.
    void clearTimed();

    // Not JACK's threads: the synthesizer the client's audio outputs
    // "synth_left" and "synth_right" play (connected to the first two
    // physical playback ports), or none; once it returns the old one is not
    // used again. While the server is away it is kept for the client that
    // comes back with it; throws corvala::Error when no server answers and
    // none went away.
    void attachSynth(JackAudioSource* synth);
    // Any thread, no lock: a message for the attached synthesizer, at the
    // frame of atUs as post() has it.
    void postToSynth(const uint8_t* bytes, size_t length, int64_t atUs);
    // GUI thread: as clearTimed(), for the synthesizer.
    void clearSynthTimed();
    // Any thread: true inside this client's process callback.
    bool onProcessThread() const;
    // GUI thread: a synthesizer that plays through an audio driver because no
    // server answered when it was made. As soon as a server answers, the
    // watcher runs handOver (which stops that driver) and attaches it as
    // attachSynth does. Once a server answers, call attachSynth instead.
    void offerSynth(JackAudioSource* synth, std::function<void()> handOver);
    // Any thread: whether the process callback renders synth now.
    bool renders(const JackAudioSource* synth) const { return synth_.renders(synth); }

    // Set once, before the lists are first taken: called when the server's
    // ports or clients may have changed (on JACK's notification thread or the
    // watcher), so it must only hand the news on.
    void watchChanges(std::function<void()> changed);

  private:
    struct Link;
    struct WatcherLife;
    // Any thread but the watcher, holding no lock of the session: until the
    // watcher has tried to open a client, if none is open (see kOpenWait).
    void awaitClient();
    // With mutex_ held, as every function below that touches the client: the
    // open client, or null (never opens one).
    jack_client_t* client();
    // The watcher: opens a client if none is open; false when the session
    // was given up meanwhile (then it touches nothing of it).
    bool openClient(WatcherLife& life, const Opener& open);
    bool publish(jack_client_t* fresh);
    void closeClient();
    bool connect(const std::string& from, const std::string& to);
    void disconnect(const std::string& from, const std::string& to);
    // Makes again each chosen connection whose ports are both there, and
    // connects the synthesizer's outputs while they have no connection.
    void followServer();
    void takeOfferedSynth();
    // The watcher thread (normal priority).
    void watch(WatcherLife& life, const Opener& open);
    // JACK's notification thread: wakes the watcher, passes the news on.
    void news(bool listsChanged);
    static void portRegistered(uint32_t port, int registered, void* link);
    static void clientRegistered(const char* name, int registered, void* link);
    // GUI thread: the callback that receives input events, or none; once
    // it returns with none the old callback is not called again.
    void setSink(const InputCallback* sink);
    // GUI thread: until the process thread is outside the callback.
    void waitOutsideCallback();
    bool registerSynthPorts();
    void connectSynthToPlayback();
    void waitForCycles();
    // JACK's process thread.
    static int process(uint32_t frames, void* link);
    // JACK's notification thread: the server has gone away.
    static void serverGone(void* link);

    // Held by the GUI thread and the watcher, never by JACK's threads.
    std::mutex mutex_;
    jack_client_t* client_ = nullptr;
    std::unique_ptr<Link> link_; // client_'s callbacks' way here
    bool lostClient_ = false;    // the server took the last client away
    using Connection = std::pair<std::string, std::string>;
    std::vector<Connection> connections_; // chosen
    JackAudioSource* offered_ = nullptr;  // see offerSynth
    std::function<void()> handOver_;
    std::function<void()> changed_;
    // The watcher sleeps on these, never on mutex_, so JACK's notification
    // thread never waits for a thread that waits for the server.
    std::mutex newsMutex_;
    std::condition_variable newsCame_;
    bool newsPending_ = false;
    bool stopping_ = false;
    bool wantOpen_ = false;  // a thread waits for a client
    bool opening_ = false;   // the watcher is in an open
    bool openStuck_ = false; // ... and a thread gave up waiting for it
    uint64_t tries_ = 0;     // opens the watcher finished
    std::condition_variable tried_;
    std::shared_ptr<WatcherLife> life_;
    std::atomic<bool> clientAlive_{false}; // the watcher needs no retry timer
    std::thread watcher_;
    jack_port_t* in_ = nullptr;
    jack_port_t* out_ = nullptr;
    std::array<jack_port_t*, 2> audio_{};
    std::atomic<bool> gone_{false};
    std::atomic<int64_t> goneAtMs_{-kAfterGone.count()}; // steadyMs() of the last shutdown
    std::atomic<const InputCallback*> sink_{nullptr};
    std::atomic<bool> inCallback_{false};
    std::atomic<uint64_t> cycles_{0};
    // steadyMs()'s clock minus JACK's, in microseconds.
    int64_t clockOffsetUs_ = 0;
    uint32_t frameClock_ = 0; // counts the clients opened: each has a frame clock of its own

    MidiCycle cycle_;
    SynthRender synth_;
};

} // namespace corvala::live
