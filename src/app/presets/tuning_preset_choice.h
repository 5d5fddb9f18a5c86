#pragma once
// The tuning list: the built-in presets, then the player's own tunings.
// Choosing one writes the offsets of the active string strips and names the
// tuning in the window caption. GUI thread only.
#include <array>
#include <functional>
#include <string>

#include <QWidget>

#include "app/live/channel_strips.h"
#include "engine/presets/own_tunings.h"
#include "widgets/controls.h"

namespace corvala::presets {

class TuningPresetChoice {
  public:
    TuningPresetChoice(shell::DropDownList* presetList, live::ChannelStrips& strips,
                       QWidget* window, std::function<void()> hideFilePanel)
        : presetList_(presetList), strips_(strips), window_(window),
          hideFilePanel_(std::move(hideFilePanel)) {}

    // Adds the 24 preset texts in table order, then the own tunings kept for
    // this user (one that cannot be read is logged and the list goes without).
    void fill();
    void choosePreset();
    // After a string strip's offset or tick changed: the list and the title
    // show the entry the ticked string strips hold, or say that the offsets
    // were set by hand.
    void showTuningInForce();

    // Asks for a name and keeps the six string strips' offsets under it; a
    // name that cannot be used is refused with the reason.
    void saveTuningAs();
    // Asks which own tuning to remove and removes it.
    void removeTuning();

    // What the list and the title say when no entry is in force.
    static constexpr const char* kByHand = "Offsets set by hand";

  private:
    // Lists the own tunings again after the presets, keeping the entry shown.
    void refill();
    // The six offsets of list entry index (presets, then own tunings) and its
    // name; false when there is no such entry.
    bool entry(int index, std::array<QString, 6>& offsets, std::string& name) const;
    // Whether the ticked ones of the six string strips hold offsets.
    bool holds(const std::array<QString, 6>& offsets) const;
    void nameInTitle(const std::string& name);

    shell::DropDownList* presetList_;
    live::ChannelStrips& strips_;
    QWidget* window_;
    std::function<void()> hideFilePanel_;
    OwnTunings own_;
    bool choosing_ = false; // the strips are being written by a choice
};

} // namespace corvala::presets
