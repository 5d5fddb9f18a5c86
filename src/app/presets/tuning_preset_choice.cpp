/*
 * Builds the tuning list from the built-in presets followed by the own tunings, and maps a list
 * index back to its six offset texts and name through entry. choosePreset writes those offsets
 * into the ticked strips. It sets choosing_ while it does so, so showTuningInForce, run after
 * strip changes, does nothing until the choice is done. showTuningInForce finds the entry the
 * ticked strips hold and shows it, or the by-hand placeholder, and names it in the window title.
 */
#include "app/presets/tuning_preset_choice.h"

#include <QInputDialog>
#include <QMessageBox>

#include "core/error.h"
#include "core/guard.h"
#include "engine/presets/tuning_presets.h"

namespace corvala::presets {

namespace {
QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
// Number of offsets in each list entry, one per string strip.
constexpr int kOwnStrings = 6;
} // namespace

void TuningPresetChoice::fill() {
    for (const TuningPreset& p : tuningPresets())
        presetList_->addItem(qs(p.text));
    guarded("reading your own tunings", [this] { own_.load(); });
    for (const OwnTuning& t : own_.list())
        presetList_->addItem(qs(t.name));
}

void TuningPresetChoice::refill() {
    const int shown = presetList_->listIndex();
    // With signals blocked, clearing and refilling the list fire no choice.
    const QSignalBlocker quiet(presetList_);
    presetList_->clear();
    fill();
    // The entry shown before is kept if it still exists, else entry 0: with 30 entries showing
    // index 29, removing one tuning shows index 0.
    presetList_->showIndex(shown < presetList_->count() ? shown : 0);
}

bool TuningPresetChoice::entry(int index, std::array<QString, kOwnStrings>& offsets,
                               std::string& name) const {
    const auto presets = tuningPresets();
    const int presetCount = static_cast<int>(presets.size());
    const int ownCount = static_cast<int>(own_.list().size());
    if (index < 0 || index >= presetCount + ownCount) return false;
    // Presets come first: with 24 presets, index 25 is own tuning 1.
    if (index < presetCount) {
        const TuningPreset& preset = presets[static_cast<size_t>(index)];
        for (int k = 0; k < kOwnStrings; ++k)
            offsets[static_cast<size_t>(k)] = qs(preset.offsets[static_cast<size_t>(k)]);
        name = preset.text;
    } else {
        const OwnTuning& own = own_.list()[static_cast<size_t>(index - presetCount)];
        for (int k = 0; k < kOwnStrings; ++k)
            offsets[static_cast<size_t>(k)] = qs(own.offsets[static_cast<size_t>(k)]);
        name = own.name;
    }
    return true;
}

bool TuningPresetChoice::holds(const std::array<QString, kOwnStrings>& offsets) const {
    for (int k = 0; k < kOwnStrings; ++k)
        if (strips_.Active(k) && strips_.offsetText(k) != offsets[static_cast<size_t>(k)])
            return false;
    return true;
}

void TuningPresetChoice::nameInTitle(const std::string& name) {
    window_->setWindowTitle(
        QString::fromStdString(presetCaption(window_->windowTitle().toStdString(), name)));
}

void TuningPresetChoice::showTuningInForce() {
    if (choosing_) return;
    std::array<QString, kOwnStrings> offsets;
    std::string name;
    // The entry shown stays while it is in force; else the first one that is.
    const int shown = presetList_->listIndex();
    // The shown entry is kept while it holds, even when an earlier entry holds too.
    int found = entry(shown, offsets, name) && holds(offsets) ? shown : -1;
    // The loop stops at the first entry that holds, or when entry returns false past the last one.
    for (int i = 0; found < 0 && entry(i, offsets, name); ++i)
        if (holds(offsets)) found = i;
    if (found < 0)
        name = kByHand;
    else
        entry(found, offsets, name);
    presetList_->setPlaceholderText(QString::fromLatin1(kByHand));
    presetList_->showIndex(found);
    nameInTitle(name);
}

void TuningPresetChoice::choosePreset() {
    hideFilePanel_();
    int active = 0;
    for (int k = 0; k < live::kStrips; ++k)
        if (strips_.Active(k)) ++active;
    // Fewer than six ticked strips refuse the choice.
    if (active < 6) {
        // Refused: the list and the title show again what the boxes hold.
        showTuningInForce();
        logLine("Tuning not applied: tick all six string boxes first");
        return;
    }
    std::array<QString, kOwnStrings> offsets;
    std::string name;
    if (!entry(presetList_->listIndex(), offsets, name)) return;
    choosing_ = true;
    for (int k = 0; k < kOwnStrings; ++k)
        if (strips_.Active(k)) strips_.setOffset(k, offsets[static_cast<size_t>(k)]);
    choosing_ = false;
    nameInTitle(name);
}

void TuningPresetChoice::saveTuningAs() {
    bool ok = false;
    const QString name = QInputDialog::getText(window_, QStringLiteral("Save Tuning As"),
                                               QStringLiteral("Name of the tuning:"),
                                               QLineEdit::Normal, QString(), &ok);
    // Cancel leaves everything as it was.
    if (!ok) return;
    const std::string text = name.toStdString();
    if (const auto problem = ownTuningNameProblem(text)) {
        logLine("tuning not saved: " + *problem);
        QMessageBox::warning(
            window_, QStringLiteral("Save Tuning As"),
            QStringLiteral("The tuning was not saved: %1.").arg(QString::fromStdString(*problem)));
        return;
    }
    OwnTuning tuning{text, {}};
    // The offsets are read from all six strips, ticked or not.
    for (int k = 0; k < kOwnStrings; ++k)
        tuning.offsets[static_cast<size_t>(k)] = strips_.offsetText(k).toStdString();
    try {
        own_.save(tuning);
    } catch (const Error& e) {
        logLine(std::string("tuning not saved: ") + e.what());
        QMessageBox::warning(
            window_, QStringLiteral("Save Tuning As"),
            QStringLiteral("The tuning was not saved: %1.").arg(QString::fromStdString(e.what())));
        return;
    }
    // The new tuning appears at the end of the list, and the entry shown stays.
    refill();
}

void TuningPresetChoice::removeTuning() {
    QStringList names;
    for (const OwnTuning& t : own_.list())
        names << qs(t.name);
    if (names.isEmpty()) {
        QMessageBox::information(window_, QStringLiteral("Remove Tuning"),
                                 QStringLiteral("You have no tunings of your own to remove."));
        return;
    }
    bool ok = false;
    const QString name =
        QInputDialog::getItem(window_, QStringLiteral("Remove Tuning"),
                              QStringLiteral("Tuning to remove:"), names, 0, false, &ok);
    if (!ok) return;
    // The name comes from a non-editable list of the own tunings.
    own_.remove(name.toStdString());
    refill();
}

} // namespace corvala::presets
