/*
 * Tells the program's own client ports from others by their name prefix.
 */
#include "engine/live/own_ports.h"

namespace corvala::live {

bool isOwnPort(const std::string& portName) {
    return portName.starts_with(ownClientPrefix);
}

} // namespace corvala::live
