#pragma once
#include <string>

namespace corvala::live {

// The program names all its JACK and ALSA clients "Corvala…"; their ports are
// never offered as devices, so no output can feed its own input.
constexpr const char* ownClientPrefix = "Corvala";

// True for a "client:port" name whose client is one of the program's own.
bool isOwnPort(const std::string& portName);

} // namespace corvala::live
