#pragma once
// One JACK client that a catalogue keeps for listing the server's MIDI ports
// and for telling whether the server is there. Opening and closing a client
// costs the server several periods (and libjack locks its shared segment into
// memory anew each time no client of the process is left), so the client is
// opened at the first need and kept until the server shuts it down.
#include <atomic>
#include <vector>

#include "engine/live/device_catalog.h"

typedef struct _jack_client jack_client_t;

namespace corvala::live {

class JackSession {
  public:
    JackSession();
    ~JackSession();
    JackSession(const JackSession&) = delete;
    JackSession& operator=(const JackSession&) = delete;

    // True while a JACK server answers: the kept client is alive, or a new one
    // could be opened. Never starts a server and never prints. GUI thread.
    bool serverAnswers() { return client() != nullptr; }

    // The server's MIDI ports, the program's own left out: sources (ports
    // that send, outputs of other clients) or destinations. Physical ports
    // are Hardware, others Software. Empty without a server. GUI thread.
    std::vector<DeviceInfo> midiPorts(bool sources);

  private:
    jack_client_t* client();
    // JACK's notification thread: the server has gone away.
    static void serverGone(void* self);

    jack_client_t* client_ = nullptr;
    std::atomic<bool> gone_{false};
};

} // namespace corvala::live
