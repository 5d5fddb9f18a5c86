#include "app/live/channel_strips.h"

#include "engine/live/numeric_reading.h"

namespace corvala::live {

double ChannelStrips::Offset(int strip) const {
    const QByteArray text = c_.offsetBox[strip]->text().toLatin1();
    return NumericReading(std::string_view(text.constData(), static_cast<size_t>(text.size())));
}

int ChannelStrips::firstActive() const {
    for (int i = 0; i < kStrips; ++i)
        if (Active(i)) return i;
    return -1;
}

} // namespace corvala::live
