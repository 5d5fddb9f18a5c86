/*
 * Passes slider moves to the output port's left and right volume, doubled, and writes nothing
 * while the port reports no volume support; only a finished left move also hides the file panel.
 */
#pragma once
// The left and right volume sliders: slider value x 2 is the port volume.
// GUI thread only.
#include <functional>

#include "engine/live/midi_ports.h"
#include "widgets/controls.h"

namespace corvala::live {

class OutputVolume {
  public:
    OutputVolume(MidiOutputPort& out, shell::VSlider* left, shell::VSlider* right,
                 std::function<void()> hideFilePanel)
        : out_(out), left_(left), right_(right), hideFilePanel_(std::move(hideFilePanel)) {}

    void leftVolumeSet() {
        hideFilePanel_();
        leftVolumeDragged();
    }
    // Slider 40 becomes port volume 80; the right side's set and drag do the same thing.
    void leftVolumeDragged() {
        if (out_.VolumeSupport() != 0) out_.setVolumeLeft(int32_t{left_->value()} * 2);
    }
    void rightVolumeSet() {
        if (out_.VolumeSupport() != 0) out_.setVolumeRight(int32_t{right_->value()} * 2);
    }
    void rightVolumeDragged() { rightVolumeSet(); }

  private:
    MidiOutputPort& out_;
    shell::VSlider* left_;
    shell::VSlider* right_;
    std::function<void()> hideFilePanel_;
};

} // namespace corvala::live
