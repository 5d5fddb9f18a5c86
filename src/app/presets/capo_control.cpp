#include "app/presets/capo_control.h"

#include "engine/presets/capo_display.h"

namespace corvala::presets {

void CapoControl::capoMoved() {
    c_.LabelTranspose->setCaption(
        QString::fromStdString(capoDisplay(c_.VSliderTranspose->value())));
}

void CapoControl::showCapo() {
    c_.Text2->setText(c_.LabelTranspose->caption());
}

void CapoControl::resetCapo() {
    c_.VSliderTranspose->setValue(0);
}

// QSlider clamps to its range, so the steps stop at -36 and +36.
void CapoControl::stepUp() {
    c_.VSliderTranspose->setValue(c_.VSliderTranspose->value() + 1);
}

void CapoControl::stepDown() {
    c_.VSliderTranspose->setValue(c_.VSliderTranspose->value() - 1);
}

} // namespace corvala::presets
