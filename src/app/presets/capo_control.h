#pragma once
// The capo slider, its two displays, the "0" button and the "+"/"-" steps.
// The slider is the only store of the value. GUI thread only.
#include "widgets/controls.h"

namespace corvala::presets {

struct CapoControls {
    shell::VSlider* VSliderTranspose = nullptr;
    shell::Label* LabelTranspose = nullptr;
    shell::TextBox* Text2 = nullptr;
};

class CapoControl {
  public:
    explicit CapoControl(const CapoControls& c) : c_(c) {}

    void capoMoved();
    void showCapo();
    void resetCapo();
    // One semitone up or down within the slider's range.
    void stepUp();
    void stepDown();

  private:
    CapoControls c_;
};

} // namespace corvala::presets
