/*
 * Opens ALSA sequencer ports through RtMidi as InputConnection and OutputConnection. Each
 * connection installs an ErrorSink before opening a named device or a virtual port. It then turns
 * any recorded error into corvala::Error, and guarded does the same for an RtMidiError thrown
 * while constructing. An input hands each non-empty message to its callback on RtMidi's thread,
 * stamped with steadyMs. An output passes every post to an OutputWriter whose thread alone calls
 * sendMessage. displayPortName strips ALSA's trailing numeric ids.
 */
#include "engine/live/rtmidi/rtmidi_connection.h"

#include <rtmidi/RtMidi.h>

#include "core/error.h"
#include "core/steady_ms.h"
#include "engine/live/output_writer.h"

namespace corvala::live {

namespace {

// RtMidi reports through this instead of printing; a failed open is then
// turned into one Error by the caller.
struct ErrorSink {
    std::string message;
    static void record(RtMidiError::Type type, const std::string& text, void* self) {
        // Warnings are dropped. Of several errors the last one stays, and that is the one check
        // reports.
        if (type != RtMidiError::WARNING && type != RtMidiError::DEBUG_WARNING)
            static_cast<ErrorSink*>(self)->message = text;
    }
    void check(const std::string& what) const {
        // An empty message means nothing failed since the error callback was installed.
        if (!message.empty()) throw Error(what + ": " + message);
    }
};

// Opens deviceName (by its displayed name) or, when empty, a virtual port.
template <class Rt>
void openPort(Rt& rt, const std::string& deviceName, const std::string& portName,
              const std::string& what) {
    if (deviceName.empty()) {
        rt.openVirtualPort(portName);
        return;
    }
    const unsigned count = rt.getPortCount();
    // The first port in RtMidi's order whose displayed name matches is opened, so of two devices
    // with one name the earlier one wins.
    for (unsigned i = 0; i < count; ++i)
        if (displayPortName(MidiApi::AlsaSequencer, rt.getPortName(i)) == deviceName) {
            rt.openPort(i, portName);
            return;
        }
    throw Error(what + " is not available");
}

std::string describe(const char* kind, const std::string& deviceName, const std::string& portName) {
    // Example: describe("input", "", "in") gives MIDI input "in", because a virtual port is named
    // by its port name.
    return std::string("MIDI ") + kind + " \"" + (deviceName.empty() ? portName : deviceName) +
           "\"";
}

class RtInput : public InputConnection {
  public:
    RtInput(const std::string& clientName, const std::string& deviceName,
            const std::string& portName, InputCallback callback)
        : callback_(std::move(callback)), rt_(RtMidi::LINUX_ALSA, clientName) {
        const std::string what = describe("input", deviceName, portName);
        // Installed before openPort, so a failed open lands in errors_ instead of being printed.
        rt_.setErrorCallback(&ErrorSink::record, &errors_);
        // RtMidi's flags are sysex, timing and active sensing. Only sysex is filtered; clock and
        // sensing bytes still reach the callback.
        rt_.ignoreTypes(true, false, false); // sysex is not a short message
        // Set before the port opens, so no message arrives without a handler.
        rt_.setCallback(&RtInput::arrived, this);
        openPort(rt_, deviceName, portName, what);
        errors_.check(what);
    }

  private:
    // Device thread.
    static void arrived(double, std::vector<unsigned char>* message, void* self) {
        if (message->empty()) return;
        static_cast<RtInput*>(self)->callback_(message->data(), message->size(),
                                               Arrival{steadyMs()});
    }

    InputCallback callback_;
    ErrorSink errors_;
    RtMidiIn rt_; // last: closed first, so no callback outlives the members above
};

// Sends go to the sequencer on a writer thread of the output's own, the one
// thread that touches its RtMidi handle after the open.
class RtOutput : public OutputConnection {
  public:
    RtOutput(const std::string& clientName, const std::string& deviceName,
             const std::string& portName)
        : rt_(RtMidi::LINUX_ALSA, clientName) {
        const std::string what = describe("output", deviceName, portName);
        rt_.setErrorCallback(&ErrorSink::record, &errors_);
        openPort(rt_, deviceName, portName, what);
        errors_.check(what);
        // Made only after the open succeeded, so a failed constructor never starts a writer
        // thread.
        writer_ = std::make_unique<OutputWriter>(
            [this](const uint8_t* bytes, size_t length) { rt_.sendMessage(bytes, length); });
    }
    void post(const uint8_t* bytes, size_t length, Clock::time_point when) override {
        writer_->post(bytes, length, when);
    }
    void dropQueued() override { writer_->drop(); }
    void flush() override { writer_->flush(); }

  private:
    ErrorSink errors_;
    RtMidiOut rt_;
    std::unique_ptr<OutputWriter> writer_; // last: ends first, so no write outlives rt_
};

template <class Connection, class... Args> std::unique_ptr<Connection> guarded(Args&&... args) {
    try {
        return std::make_unique<Connection>(std::forward<Args>(args)...);
    } catch (const RtMidiError& e) {
        // Construction failures thrown by RtMidi itself leave as corvala::Error, like those found
        // by ErrorSink.
        throw Error(std::string("MIDI: ") + e.what());
    }
}

} // namespace

std::string displayPortName(MidiApi api, const std::string& rtMidiName) {
    if (api == MidiApi::Jack) return rtMidiName;
    const auto blank = rtMidiName.rfind(' ');
    if (blank == std::string::npos) return rtMidiName;
    const std::string tail = rtMidiName.substr(blank + 1);
    // Example: for "Piano:Piano MIDI 1 20:0" the tail "20:0" holds a colon and only digits and
    // colons, so it is cut to "Piano:Piano MIDI 1". A last word such as "1" without a colon is
    // kept.
    const bool ids = tail.find(':') != std::string::npos &&
                     tail.find_first_not_of("0123456789:") == std::string::npos;
    return ids ? rtMidiName.substr(0, blank) : rtMidiName;
}

std::unique_ptr<InputConnection> openRtMidiInput(const std::string& clientName,
                                                 const std::string& deviceName,
                                                 const std::string& portName,
                                                 InputCallback callback) {
    return guarded<RtInput>(clientName, deviceName, portName, std::move(callback));
}

std::unique_ptr<OutputConnection> openRtMidiOutput(const std::string& clientName,
                                                   const std::string& deviceName,
                                                   const std::string& portName) {
    return guarded<RtOutput>(clientName, deviceName, portName);
}

} // namespace corvala::live
