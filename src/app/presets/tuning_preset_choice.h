#pragma once
// The preset list: choosing a preset writes the offsets of the active string
// strips and names the tuning in the window caption. GUI thread only.
#include <functional>

#include <QWidget>

#include "app/live/channel_strips.h"
#include "widgets/controls.h"

namespace corvala::presets {

class TuningPresetChoice {
  public:
    TuningPresetChoice(shell::DropDownList* presetList, live::ChannelStrips& strips,
                       QWidget* window, std::function<void()> hideFilePanel)
        : presetList_(presetList), strips_(strips), window_(window),
          hideFilePanel_(std::move(hideFilePanel)) {}

    // Adds the 24 preset texts in table order.
    void fill();
    void choosePreset();

  private:
    shell::DropDownList* presetList_;
    live::ChannelStrips& strips_;
    QWidget* window_;
    std::function<void()> hideFilePanel_;
};

} // namespace corvala::presets
