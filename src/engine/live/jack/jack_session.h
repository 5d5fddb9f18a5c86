#pragma once
// The program's one JACK client, "Corvala": it lists the server's MIDI ports,
// tells whether the server is there, and owns the program's MIDI input and
// output ports. Its process callback reads each input event at its frame,
// hands it to the open input's callback (which retunes and sends) and writes
// what is sent at that same frame of the same cycle. With a synthesizer
// attached it also has two audio outputs, rendered in the same callback with
// each message applied at its frame. The client is opened at the first need.
// When its server goes away, a watcher thread tries every second to open it
// again, and with it come back its ports, the connections chosen through it
// (those to ports not there yet as soon as they are) and the synthesizer.
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/live/device_catalog.h"
#include "engine/live/jack/jack_audio_source.h"
#include "engine/live/jack/midi_mailbox.h"

typedef struct _jack_client jack_client_t;
typedef struct _jack_port jack_port_t;
typedef uint32_t jack_nframes_t;

namespace corvala::live {

class JackSession {
  public:
    JackSession();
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

    // Any thread. Inside the process callback the message is written at the
    // frame of the input event being handled; elsewhere it waits for the
    // start of the next cycle.
    void send(const uint8_t* bytes, size_t length);
    // GUI thread: waits (briefly, never while the server is gone) until what
    // was sent reached a cycle.
    void flush();
    // GUI thread: the message goes out at the frame of that instant (at the
    // start of the first cycle after it, when late); false when too many
    // wait already.
    bool sendAt(std::chrono::steady_clock::time_point at, const uint8_t* bytes, size_t length);
    // GUI thread: drops what sendAt() queued; none of it goes out after this
    // returns.
    void clearTimed();

    // Not JACK's threads: the synthesizer the client's audio outputs
    // "synth_left" and "synth_right" play (connected to the first two
    // physical playback ports), or none; once it returns the old one is not
    // used again. While the server is away it is kept for the client that
    // comes back with it; throws corvala::Error when no server answers and
    // none went away.
    void attachSynth(JackAudioSource* synth);
    // Any thread: a message for the attached synthesizer. Inside the process
    // callback it takes effect at the frame of the input event being handled;
    // elsewhere at the start of the next cycle.
    void sendToSynth(const uint8_t* bytes, size_t length);
    // Any thread: true inside this client's process callback.
    bool onProcessThread() const;

  private:
    // With mutex_ held, as every function below that touches the client.
    jack_client_t* client();
    void closeClient();
    bool connect(const std::string& from, const std::string& to);
    void disconnect(const std::string& from, const std::string& to);
    void restoreConnections();
    // The watcher thread (normal priority).
    void watch();
    // GUI thread: the callback that receives input events, or none; once
    // it returns with none the old callback is not called again.
    void setSink(const InputCallback* sink);
    // GUI thread: until the process thread is outside the callback.
    void waitOutsideCallback();
    bool registerSynthPorts();
    void connectSynthToPlayback();
    // JACK's process thread.
    static int process(uint32_t frames, void* self);
    void write(uint32_t offset, const uint8_t* bytes, size_t length);
    void renderSynth(uint32_t frames);
    // Process thread: takes in the timed sends, writes those due before
    // `end` frames into the cycle.
    void takeTimed();
    void writeTimedBefore(uint32_t end);
    void waitForCycles();
    // JACK's notification thread: the server has gone away.
    static void serverGone(void* self);

    // Held by the GUI thread and the watcher, never by JACK's threads.
    std::mutex mutex_;
    jack_client_t* client_ = nullptr;
    bool lostClient_ = false; // the server took the last client away
    using Connection = std::pair<std::string, std::string>;
    std::vector<Connection> connections_; // chosen
    std::vector<Connection> pending_;     // chosen, to make again after a restart
    bool stopping_ = false;
    std::condition_variable wake_;
    std::thread watcher_;
    jack_port_t* in_ = nullptr;
    jack_port_t* out_ = nullptr;
    std::array<jack_port_t*, 2> audio_{};
    std::atomic<bool> gone_{false};
    std::atomic<const InputCallback*> sink_{nullptr};
    std::atomic<bool> inCallback_{false};
    std::atomic<uint64_t> cycles_{0};
    // steadyMs()'s clock minus JACK's, in microseconds.
    int64_t clockOffsetUs_ = 0;
    MidiMailbox mailbox_;

    // Process thread only: the cycle being written, and what did not fit into
    // an earlier cycle's buffer, kept in order for the next.
    void* cycleOut_ = nullptr;
    uint32_t cycleOffset_ = 0;
    bool blocked_ = false;
    static constexpr size_t kBacklog = 1024;
    std::array<MidiMailbox::Item, kBacklog> backlog_{};
    size_t backlogHead_ = 0, backlogSize_ = 0;
    std::atomic<uint64_t> lost_{0};

    MidiMailbox timedMailbox_;
    std::atomic<uint32_t> timedGeneration_{0};
    // Process thread only: the timed sends taken in, a heap soonest first,
    // and the cycle's first frame and last written offset.
    struct Timed {
        jack_nframes_t frame;
        uint64_t order;
        MidiMailbox::Item item;
    };
    static constexpr size_t kTimed = 8192;
    static bool later(const Timed& a, const Timed& b);
    std::array<Timed, kTimed> timed_{};
    size_t timedCount_ = 0;
    uint64_t timedOrder_ = 0;
    uint32_t seenGeneration_ = 0;
    jack_nframes_t cycleFirst_ = 0;
    uint32_t lastOffset_ = 0;

    std::atomic<JackAudioSource*> synth_{nullptr};
    MidiMailbox synthMailbox_;
    // Process thread only: the synthesizer's messages of this cycle with
    // their frames, in order.
    struct TimedItem {
        uint32_t offset;
        MidiMailbox::Item item;
    };
    static constexpr size_t kSynthEvents = 512;
    std::array<TimedItem, kSynthEvents> synthEvents_{};
    size_t synthEventCount_ = 0;
};

} // namespace corvala::live
