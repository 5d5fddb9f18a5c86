#pragma once
// The sixteen channel strips and the capo amount as a view of the window's
// controls. Every change of a box, a tick or the capo publishes what the live
// rule needs as one value, so the next message played uses it. GUI thread.
#include <array>

#include "engine/live/strip_state.h"
#include "widgets/controls.h"

namespace corvala::live {

struct StripControls {
    std::array<shell::CheckBox*, kStrips> stringEnabled{};
    std::array<shell::TextBox*, kStrips> offsetBox{};
    std::array<shell::LevelIndicator*, kStrips> levelMeter{};
    shell::VSlider* capoSlider = nullptr;
};

class ChannelStrips {
  public:
    // Publishes the controls' state now and after each of their changes.
    explicit ChannelStrips(const StripControls& c);

    bool Active(int strip) const { return c_.stringEnabled[strip]->value() == 1; }
    // The offset box's text read as a number of semitones.
    double Offset(int strip) const;
    QString offsetText(int strip) const { return c_.offsetBox[strip]->text(); }
    void setOffset(int strip, const QString& text) { c_.offsetBox[strip]->setText(text); }
    void setLevel(int strip, int level) { c_.levelMeter[strip]->setLevel(level); }
    int capo() const { return c_.capoSlider->value(); }
    // Whether pitch bend, controllers and pressure of active strips go out.
    void setControllersThrough(bool on) {
        through_ = on;
        publish();
    }
    // The first active strip, or -1 when none is.
    int firstActive() const;

    // What the retuning threads read.
    const StripStateCell& published() const { return cell_; }

  private:
    void publish();

    StripControls c_;
    bool through_ = false;
    StripStateCell cell_;
};

} // namespace corvala::live
