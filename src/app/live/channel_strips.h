#pragma once
// The sixteen channel strips and the capo amount as a view of the window's
// controls: every read asks the control afresh, nothing is cached, so an
// edit takes effect with the next message. GUI thread only.
#include <array>

#include "widgets/controls.h"

namespace corvala::live {

constexpr int kStrips = 16;

struct StripControls {
    std::array<shell::CheckBox*, kStrips> stringEnabled{};
    std::array<shell::TextBox*, kStrips> offsetBox{};
    std::array<shell::LevelIndicator*, kStrips> levelMeter{};
    shell::VSlider* capoSlider = nullptr;
};

class ChannelStrips {
  public:
    explicit ChannelStrips(const StripControls& c) : c_(c) {}

    bool Active(int strip) const { return c_.stringEnabled[strip]->value() == 1; }
    // The offset box's text read as a number of semitones.
    double Offset(int strip) const;
    void setOffset(int strip, const QString& text) { c_.offsetBox[strip]->setText(text); }
    void setLevel(int strip, int level) { c_.levelMeter[strip]->setLevel(level); }
    int capo() const { return c_.capoSlider->value(); }
    // The first active strip, or -1 when none is.
    int firstActive() const;

  private:
    StripControls c_;
};

} // namespace corvala::live
