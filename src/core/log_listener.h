#pragma once
// Every log line also goes to the listeners that are there, so the window can
// show the player what the terminal shows. Never used from a realtime thread.
#include <cstdint>
#include <functional>
#include <string>

namespace corvala {

// Listens while it lives. Any thread but a realtime one. The function runs on
// the thread that logged, so it must hand the text over to its own thread
// itself. The first listener ever made also gets the first few lines logged
// before it (the synthesizer starts on its own thread before the window
// exists).
class LogListener {
  public:
    explicit LogListener(std::function<void(const std::string&)> listener);
    ~LogListener();
    LogListener(const LogListener&) = delete;
    LogListener& operator=(const LogListener&) = delete;

  private:
    uint64_t id_;
};

void notifyLogListener(const std::string& text);

} // namespace corvala
