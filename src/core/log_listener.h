#pragma once
// Every log line also goes to one listener, so the window can show the
// player what the terminal shows. Never used from a realtime thread.
#include <functional>
#include <string>

namespace corvala {

// Any thread but a realtime one. The listener runs on the thread that logged,
// so it must hand the text over to its own thread itself. The first listener
// set also gets the first few lines logged before it (the synthesizer starts
// on its own thread before the window exists).
void setLogListener(std::function<void(const std::string&)> listener);
void notifyLogListener(const std::string& text);

} // namespace corvala
