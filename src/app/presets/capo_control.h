#pragma once
// The capo slider, its two displays, the "0" button and the "+"/"-" steps.
// The slider is the only store of the value. GUI thread only.
#include "widgets/controls.h"

namespace corvala::presets {

struct CapoControls {
    shell::VSlider* capoSlider = nullptr;
    shell::Label* capoLabel = nullptr; // the value above the slider
    shell::TextBox* capoBox = nullptr; // the value under "Capo on Fret"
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
