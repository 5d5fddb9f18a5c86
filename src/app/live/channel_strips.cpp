#include "app/live/channel_strips.h"

#include "engine/live/numeric_reading.h"

namespace corvala::live {

ChannelStrips::ChannelStrips(const StripControls& c) : c_(c) {
    for (int i = 0; i < kStrips; ++i) {
        QObject::connect(c_.Check1[i], &QCheckBox::toggled, c_.Check1[i], [this] { publish(); });
        QObject::connect(c_.Text1[i], &QLineEdit::textChanged, c_.Text1[i], [this] { publish(); });
    }
    QObject::connect(c_.VSliderTranspose, &QSlider::valueChanged, c_.VSliderTranspose,
                     [this] { publish(); });
    publish();
}

void ChannelStrips::publish() {
    StripState s;
    for (int i = 0; i < kStrips; ++i) {
        s.offset[i] = Offset(i);
        s.active[i] = Active(i);
    }
    s.capo = capo();
    cell_.publish(s);
}

double ChannelStrips::Offset(int strip) const {
    const QByteArray text = c_.Text1[strip]->text().toLatin1();
    return NumericReading(std::string_view(text.constData(), static_cast<size_t>(text.size())));
}

} // namespace corvala::live
