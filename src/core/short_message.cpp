#include "core/short_message.h"

namespace corvala::live {

int shortMessageLength(int status) {
    if (status < 0x80 || status > 0xFF) return 0;
    if (status < 0xF0) {
        const int kind = status & 0xF0;
        return kind == 0xC0 || kind == 0xD0 ? 2 : 3;
    }
    switch (status) {
    case 0xF1: // time code quarter frame
    case 0xF3: // song select
        return 2;
    case 0xF2: // song position
        return 3;
    case 0xF0: // sysex and its end are not short messages
    case 0xF7:
        return 0;
    default: // tune request, undefined system common, realtime
        return 1;
    }
}

std::optional<ShortMessage> encodeShortMessage(int status, int data1, int data2) {
    const int length = shortMessageLength(status);
    if (length == 0) return std::nullopt;
    const auto inRange = [](int v) { return v >= 0 && v <= 127; };
    if ((length >= 2 && !inRange(data1)) || (length == 3 && !inRange(data2))) return std::nullopt;
    ShortMessage m;
    m.bytes = {static_cast<uint8_t>(status), static_cast<uint8_t>(length >= 2 ? data1 : 0),
               static_cast<uint8_t>(length == 3 ? data2 : 0)};
    m.length = static_cast<uint8_t>(length);
    return m;
}

} // namespace corvala::live
