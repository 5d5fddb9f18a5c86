#pragma once
// Devices that live in memory, for tests: named inputs that a test feeds from
// its own thread as a device thread would, and named outputs that record what
// was sent to them with the steadyMs() time of sending.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/live/device_catalog.h"

namespace corvala::live {

class MemoryBackend : public MidiBackend {
  public:
    struct Sent {
        std::vector<uint8_t> bytes;
        int64_t ms = 0;
    };

    MemoryBackend();

    // GUI thread. A removed device vanishes from the lists and cannot be opened;
    // each change is reported as a system would report it.
    void addInput(const std::string& name, DeviceKind kind = DeviceKind::Hardware);
    void addOutput(const std::string& name, DeviceKind kind = DeviceKind::Hardware);
    void removeInput(const std::string& name);
    void removeOutput(const std::string& name);

    // Any thread. Delivers one message to the open connection of an input,
    // stamped now; false when that input is not open.
    bool inject(const std::string& input, const std::vector<uint8_t>& bytes);
    // Any thread. As inject, stamped with the given steadyMs() reading instead
    // of now, so a test knows each arrival time exactly.
    bool injectAt(const std::string& input, const std::vector<uint8_t>& bytes, int64_t ms);
    // Any thread. Everything sent to an output since it was added, in order.
    std::vector<Sent> sent(const std::string& output) const;
    bool inputOpen(const std::string& input) const;

    std::vector<DeviceInfo> inputs() override;
    std::vector<DeviceInfo> outputs() override;
    std::unique_ptr<InputConnection> openInput(const std::string& name,
                                               InputCallback callback) override;
    std::unique_ptr<OutputConnection> openOutput(const std::string& name) override;
    void watchChanges(std::function<void()> changed) override { changed_ = std::move(changed); }

    struct State;

  private:
    void changed() const {
        if (changed_) changed_();
    }

    std::shared_ptr<State> state_;
    std::function<void()> changed_;
};

} // namespace corvala::live
