#include "app/presets/tuning_preset_choice.h"

#include "core/guard.h"
#include "engine/presets/tuning_presets.h"

namespace corvala::presets {

namespace {
QString qs(std::string_view s) {
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}
} // namespace

void TuningPresetChoice::fill() {
    for (const TuningPreset& p : tuningPresets())
        presetList_->addItem(qs(p.text));
}

void TuningPresetChoice::choosePreset() {
    hideFilePanel_();
    int active = 0;
    for (int k = 0; k < live::kStrips; ++k)
        if (strips_.Active(k)) ++active;
    if (active < 6) {
        // Refused: the list shows the first entry again, which is no new choice,
        // and the title keeps naming the tuning the boxes still hold.
        presetList_->showIndex(0);
        logLine("Tuning not applied: tick all six string boxes first");
        return;
    }
    const int index = presetList_->listIndex();
    if (index < 0 || index >= static_cast<int>(tuningPresets().size())) return;
    const TuningPreset& preset = tuningPresets()[static_cast<size_t>(index)];
    for (int k = 0; k <= 5; ++k)
        if (strips_.Active(k)) strips_.setOffset(k, qs(preset.offsets[static_cast<size_t>(k)]));
    const std::string caption =
        presetCaption(window_->windowTitle().toLatin1().toStdString(), preset.text);
    window_->setWindowTitle(QString::fromLatin1(caption.c_str()));
}

} // namespace corvala::presets
