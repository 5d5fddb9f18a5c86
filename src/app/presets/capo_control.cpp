#include "app/presets/capo_control.h"

#include "engine/presets/capo_display.h"

namespace corvala::presets {

void CapoControl::capoMoved() {
    c_.capoLabel->setCaption(QString::fromStdString(capoDisplay(c_.capoSlider->value())));
}

void CapoControl::showCapo() {
    c_.capoBox->setText(c_.capoLabel->caption());
}

void CapoControl::resetCapo() {
    c_.capoSlider->setValue(0);
}

// QSlider clamps to its range, so the steps stop at -36 and +36.
void CapoControl::stepUp() {
    c_.capoSlider->setValue(c_.capoSlider->value() + 1);
}

void CapoControl::stepDown() {
    c_.capoSlider->setValue(c_.capoSlider->value() - 1);
}

} // namespace corvala::presets
