/*
 * Keeps in-memory MIDI devices in one shared State that the backend and every connection it opens
 * hold through a shared_ptr, so an open connection keeps working after the backend is gone. Tests
 * edit the device lists, open connections, feed an open input's callback with injectAt and read
 * back what outputs recorded with sent. Two mutexes split the work: mutex guards the lists and the
 * records, and delivery guards the open inputs and is held through each callback. Outputs record a
 * due message at once or hand it to an OutputWriter that records it later.
 */
#include "support/memory_backend.h"

#include "core/error.h"
#include "core/steady_ms.h"
#include "engine/live/output_writer.h"

namespace corvala::live {

struct MemoryBackend::State {
    mutable std::mutex mutex; // the lists and what was sent
    std::vector<DeviceInfo> inputs, outputs;
    // Held while a callback runs, which may send to an output (and so take
    // mutex): a closed input's callback is never called again.
    mutable std::mutex delivery;
    std::map<std::string, InputCallback> openInputs;
    std::map<std::string, std::vector<Sent>> sent;
};

namespace {

bool listed(const std::vector<DeviceInfo>& list, const std::string& name) {
    for (const auto& d : list)
        if (d.name == name) return true;
    return false;
}

void unlist(std::vector<DeviceInfo>& list, const std::string& name) {
    std::erase_if(list, [&](const DeviceInfo& d) { return d.name == name; });
}

class MemoryInput : public InputConnection {
  public:
    MemoryInput(std::shared_ptr<MemoryBackend::State> state, std::string name)
        : state_(std::move(state)), name_(std::move(name)) {}
    // Taking delivery makes the destructor wait for a callback already running in injectAt; after
    // it returns, injectAt no longer finds this name.
    ~MemoryInput() override {
        std::lock_guard lock(state_->delivery);
        state_->openInputs.erase(name_);
    }

  private:
    std::shared_ptr<MemoryBackend::State> state_;
    std::string name_;
};

// Records a message when it is due: at once when nothing waits before it,
// else through a writer thread as a device without its own clock has.
class MemoryOutput : public OutputConnection {
  public:
    MemoryOutput(std::shared_ptr<MemoryBackend::State> state, std::string name)
        : state_(std::move(state)), name_(std::move(name)) {}
    // A due message skips the writer only while none wait in it, so it cannot overtake an earlier
    // one. Example: a message due in 10 ms is queued and waiting_ becomes 1; a message due now
    // then also goes to the writer and is recorded after the first.
    void post(const uint8_t* bytes, size_t length, Clock::time_point when) override {
        if (waiting_.load() == 0 && when <= Clock::now()) {
            record(bytes, length);
            return;
        }
        waiting_.fetch_add(1);
        // A message the writer does not take is not counted as waiting.
        if (!writer_.post(bytes, length, when)) waiting_.fetch_sub(1);
    }
    void dropQueued() override {
        writer_.drop();
        // With the queue dropped, nothing is left to count down, so the count restarts at zero.
        waiting_.store(0);
    }
    void flush() override { writer_.flush(); }

  private:
    void record(const uint8_t* bytes, size_t length) {
        std::lock_guard lock(state_->mutex);
        // The time stamp is the steadyMs() reading when recording happens, not the requested when.
        state_->sent[name_].push_back({std::vector<uint8_t>(bytes, bytes + length), steadyMs()});
    }

    std::shared_ptr<MemoryBackend::State> state_;
    std::string name_;
    std::atomic<int> waiting_{0};
    OutputWriter writer_{[this](const uint8_t* bytes, size_t length) {
        record(bytes, length);
        // Counted down only after recording, so post keeps queuing until this message is in the
        // list.
        waiting_.fetch_sub(1);
    }};
};

} // namespace

MemoryBackend::MemoryBackend() : state_(std::make_shared<State>()) {}

void MemoryBackend::addInput(const std::string& name, DeviceKind kind) {
    {
        std::lock_guard lock(state_->mutex);
        state_->inputs.push_back({name, kind});
    }
    // Called after the lock is released: a watcher that reads inputs() or outputs() takes the same
    // non-recursive mutex.
    changed();
}

void MemoryBackend::addOutput(const std::string& name, DeviceKind kind) {
    {
        std::lock_guard lock(state_->mutex);
        state_->outputs.push_back({name, kind});
    }
    changed();
}

void MemoryBackend::removeInput(const std::string& name) {
    {
        std::lock_guard lock(state_->mutex);
        unlist(state_->inputs, name);
    }
    changed();
}

void MemoryBackend::removeOutput(const std::string& name) {
    {
        std::lock_guard lock(state_->mutex);
        unlist(state_->outputs, name);
    }
    changed();
}

bool MemoryBackend::inject(const std::string& input, const std::vector<uint8_t>& bytes) {
    return injectAt(input, bytes, steadyMs());
}

bool MemoryBackend::injectAt(const std::string& input, const std::vector<uint8_t>& bytes,
                             int64_t ms) {
    // The callback runs under delivery, and it may post to an output, which takes the other mutex;
    // the two locks are never taken in the opposite order.
    std::lock_guard lock(state_->delivery);
    const auto it = state_->openInputs.find(input);
    if (it == state_->openInputs.end()) return false;
    it->second(bytes.data(), bytes.size(), Arrival{ms});
    return true;
}

std::vector<MemoryBackend::Sent> MemoryBackend::sent(const std::string& output) const {
    std::lock_guard lock(state_->mutex);
    const auto it = state_->sent.find(output);
    // Returns a copy, so a caller can read it while outputs keep recording.
    return it == state_->sent.end() ? std::vector<Sent>{} : it->second;
}

bool MemoryBackend::inputOpen(const std::string& input) const {
    std::lock_guard lock(state_->delivery);
    return state_->openInputs.count(input) > 0;
}

std::vector<DeviceInfo> MemoryBackend::inputs() {
    std::lock_guard lock(state_->mutex);
    return state_->inputs;
}

std::vector<DeviceInfo> MemoryBackend::outputs() {
    std::lock_guard lock(state_->mutex);
    return state_->outputs;
}

std::unique_ptr<InputConnection> MemoryBackend::openInput(const std::string& name,
                                                          InputCallback callback) {
    {
        std::lock_guard lock(state_->mutex);
        // mutex is released before delivery is taken, so no call holds both locks.
        if (!listed(state_->inputs, name))
            throw Error("MIDI input \"" + name + "\" is not available");
    }
    std::lock_guard lock(state_->delivery);
    // A second open of the same input fails here because the name is already a key.
    if (!state_->openInputs.emplace(name, std::move(callback)).second)
        throw Error("MIDI input \"" + name + "\" is in use");
    return std::make_unique<MemoryInput>(state_, name);
}

std::unique_ptr<OutputConnection> MemoryBackend::openOutput(const std::string& name) {
    std::lock_guard lock(state_->mutex);
    if (!listed(state_->outputs, name))
        throw Error("MIDI output \"" + name + "\" is not available");
    // Several connections may open one output; they all append to the same list of records.
    return std::make_unique<MemoryOutput>(state_, name);
}

} // namespace corvala::live
