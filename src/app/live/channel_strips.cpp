/*
 * Builds one StripState from the sixteen strips' ticks and offset texts, the capo and the through
 * flag, and publishes it into the cell after every control change, so readers always get a whole
 * state, never a partial one.
 */
#include "app/live/channel_strips.h"

#include "engine/live/numeric_reading.h"

namespace corvala::live {

ChannelStrips::ChannelStrips(const StripControls& c) : c_(c) {
    for (int i = 0; i < kStrips; ++i) {
        // Each connection uses the control itself as its context, so it ends when that control is
        // destroyed.
        QObject::connect(c_.stringEnabled[i], &QCheckBox::toggled, c_.stringEnabled[i],
                         [this] { publish(); });
        QObject::connect(c_.offsetBox[i], &QLineEdit::textChanged, c_.offsetBox[i],
                         [this] { publish(); });
    }
    QObject::connect(c_.capoSlider, &QSlider::valueChanged, c_.capoSlider, [this] { publish(); });
    // Publishing once here gives the cell's readers a state before any control changes.
    publish();
}

void ChannelStrips::publish() {
    StripState s;
    for (int i = 0; i < kStrips; ++i) {
        s.offset[i] = Offset(i);
        s.active[i] = Active(i);
    }
    s.capo = capo();
    s.through = through_;
    cell_.publish(s);
}

double ChannelStrips::Offset(int strip) const {
    const QByteArray text = c_.offsetBox[strip]->text().toLatin1();
    return NumericReading(std::string_view(text.constData(), static_cast<size_t>(text.size())));
}

} // namespace corvala::live
