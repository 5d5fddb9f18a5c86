/*
 * Holds the fixed table of 24 built-in tunings and builds the window caption shown after one is
 * chosen. Each entry pairs a display text with six offset texts, strip 0 first.
 */
#include "engine/presets/tuning_presets.h"

#include <string>

namespace corvala::presets {

namespace {
// clang-format off
constexpr std::array<TuningPreset, 24> kPresets{{
    {"Usual [Em7+11]: e b g D A E", {"0", "0", "0", "0", "0", "0"}},
    {"D-Down: e b g D A D", {"0", "0", "0", "0", "0", "-2"}},
    {"Open D: D A F# A D", {"-2", "-2", "-1", "0", "0", "-2"}},
    {"Open G: D B G D G D", {"-2", "0", "0", "0", "-2", "-2"}},
    {"D A D D A D", {"-2", "-2", "-5", "0", "0", "-2"}},
    {"Open C: e c g C G C", {"0", "1", "0", "-2", "-2", "-4"}},
    {"Open Cm: d# c g C G C", {"-1", "1", "0", "-2", "-2", "-4"}},
    {"Open Dm: d a f D A D", {"-2", "-2", "-2", "0", "0", "-2"}},
    {"Open Em: e b g E B E", {"0", "0", "0", "2", "2", "0"}},
    {"Open Gm: d a# g D G D", {"-2", "-1", "0", "0", "-2", "-2"}},
    {"Open Am: e c a E A E", {"0", "1", "2", "2", "0", "0"}},
    {"Open Dsus: d a g D A D", {"-2", "-2", "0", "0", "0", "-2"}},
    {"Open D7: d c f# D A D", {"-2", "1", "-1", "0", "0", "-2"}},
    {"Open Dmaj7: c# a f# D A D", {"-3", "-2", "-1", "0", "0", "-2"}},
    {"Open Dmin7: c a f D A D", {"-4", "-2", "-2", "0", "0", "-2"}},
    {"Open Gsus: d c g D G D", {"-2", "1", "0", "0", "-2", "-2"}},
    {"Open G7: d b f D G D", {"-2", "0", "-2", "0", "-2", "-2"}},
    {"Open Gmaj7: d b f# D G D", {"-2", "0", "-1", "0", "-2", "-2"}},
    {"Open Gmin7: d a# f D G D", {"-2", "-1", "-2", "0", "-2", "-2"}},
    {"Open Asus: d a e D A D", {"-2", "-2", "-3", "0", "0", "-2"}},
    {"Open A7: e c# g E A E", {"0", "2", "0", "2", "0", "0"}},
    {"Open Amaj7: e c# g# E A E", {"0", "2", "1", "2", "0", "0"}},
    {"Open Amin7: e c g E A E", {"0", "1", "0", "2", "0", "0"}},
    {"Open C6: e a g g g C", {"0", "-2", "0", "5", "-2", "-4"}},
}};
// clang-format on
} // namespace

std::span<const TuningPreset> tuningPresets() {
    // A span over the static table, with no copy; it stays valid for the whole run of the program.
    return kPresets;
}

std::string presetCaption(std::string_view currentCaption, std::string_view presetText) {
    // substr clamps, so a caption shorter than seven is taken whole. Current "Corvala: Open G:
    // ..." with preset "D-Down: e b g D A D" gives "Corvala: D-Down: e b g D A D", so choosing
    // presets one after another keeps the same prefix.
    std::string caption(currentCaption.substr(0, 7));
    caption += ": ";
    caption += presetText;
    return caption;
}

} // namespace corvala::presets
