/*
 * Keeps one foot binding per action. The constructor reads the bindings from the per-user settings
 * file. bind and clear go through setBindings, which publishes the bindings to the cell, stores
 * them and notifies. received either finishes learning with a new binding or runs an action on a
 * press.
 */
#include "app/live/foot_control.h"

#include <QSettings>
#include <QString>

#include "app/shell/settings_file.h"
#include "core/guard.h"
#include "core/quoted_text.h"

namespace corvala::live {

namespace {

constexpr const char* kKeptWhat = "the foot controls";

// Opened only when the per-user file is a regular file of a sane size.
std::unique_ptr<QSettings> store(shell::Purpose purpose) {
    return shell::OpenSettings(shell::UserSettingsPath(QStringLiteral("foot-controls")), kKeptWhat,
                               purpose);
}
QString keyOf(int action) {
    return QString::fromLatin1(footActionKey(static_cast<FootAction>(action)));
}

} // namespace

FootControl::FootControl(std::function<void(FootAction)> perform) : perform_(std::move(perform)) {
    // When the file cannot be opened, kept is null and the loop is skipped, so the default
    // bindings stay.
    const auto kept = store(shell::Purpose::Read);
    for (int i = 0; kept && i < kFootActions; ++i) {
        const QString text = kept->value(keyOf(i)).toString();
        if (text.isEmpty()) continue;
        // Empty text is skipped silently. Text that cannot be read keeps that action's default and
        // is logged.
        if (const auto b = readFootBinding(text.toStdString()))
            bindings_[static_cast<size_t>(i)] = *b;
        else
            logLine("foot controls: the kept binding \"" + printableText(text.toStdString()) +
                    "\" of " + std::string(footActionLabel(static_cast<FootAction>(i))) +
                    " was not understood");
    }
    // The cell is published even when nothing was read, so its readers start from the defaults.
    cell_.publish(bindings_);
}

void FootControl::setBindings(const FootBindings& bindings) {
    bindings_ = bindings;
    cell_.publish(bindings_);
    // The bindings are already published, so they take effect even when the file cannot be opened.
    if (const auto kept = store(shell::Purpose::KeepAChoice)) {
        for (int i = 0; i < kFootActions; ++i)
            kept->setValue(keyOf(i), QString::fromStdString(
                                         footBindingText(bindings_[static_cast<size_t>(i)])));
        shell::StoreSettings(*kept, kKeptWhat, shell::Purpose::KeepAChoice);
    }
    changed();
}

void FootControl::clear(FootAction action) {
    bind(action, {});
}

void FootControl::bind(FootAction action, const FootBinding& binding) {
    // A negative channel matches every channel. For example, binding a kind and number on channel
    // 3 clears any other action bound to them on channel 3 or on a negative channel, but not one
    // on channel 4.
    FootBindings next = bindings_;
    // One message steers one action.
    if (binding.bound())
        for (FootBinding& other : next)
            if (other.kind == binding.kind && other.number == binding.number &&
                (other.channel < 0 || binding.channel < 0 || other.channel == binding.channel))
                other = {};
    // The action's own slot is set last, so the clearing above cannot remove the new binding.
    next[static_cast<size_t>(action)] = binding;
    setBindings(next);
}

void FootControl::learn(FootAction action) {
    learning_ = action;
    cell_.setLearning(true);
    changed();
}

void FootControl::stopLearning() {
    learning_.reset();
    cell_.setLearning(false);
    changed();
}

void FootControl::received(int what, const midi::Message& m) {
    if (what == kFootLearnt) {
        if (!learning_) return; // a second message before learning ended
        const FootAction action = *learning_;
        const auto binding = FootBinding::of(m, ownChannelOnly_);
        learning_.reset();
        cell_.setLearning(false);
        // A message that FootBinding::of refuses ends learning and leaves the bindings as they
        // were.
        if (binding) bind(action, *binding);
        changed();
        return;
    }
    // Any other code is an action index. Out-of-range codes and messages that are not presses are
    // dropped.
    if (what < 0 || what >= kFootActions || !FootBinding::isPress(m)) return;
    perform_(static_cast<FootAction>(what));
}

void FootControl::changed() {
    if (changed_) changed_();
}

} // namespace corvala::live
