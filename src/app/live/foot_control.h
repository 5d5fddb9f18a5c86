#pragma once
// The foot controls as the window keeps them: the binding of each action,
// kept per user (QSettings "Corvala/foot-controls") and published to the
// input's thread; learning the next controller or note for an action; and
// what a foot control's message, taken from the input, does. GUI thread only.
#include <functional>
#include <optional>

#include "core/midi.h"
#include "engine/live/foot_controls.h"

namespace corvala::live {

class FootControl {
  public:
    // perform runs an action pressed by foot; the bindings are read from the
    // player's store.
    explicit FootControl(std::function<void(FootAction)> perform);

    // What the input's thread reads.
    const FootControlCell& cell() const { return cell_; }
    const FootBindings& bindings() const { return bindings_; }
    // Binds every action as given, publishes and keeps them for the player.
    void setBindings(const FootBindings& bindings);
    void clear(FootAction action);

    // The next controller or note-on that arrives is bound to action (taken
    // from any other action that had it), on its own channel only or on any.
    void learn(FootAction action);
    void stopLearning();
    std::optional<FootAction> learning() const { return learning_; }
    void setOwnChannelOnly(bool on) { ownChannelOnly_ = on; }
    bool ownChannelOnly() const { return ownChannelOnly_; }

    // A foot control's message the input pump took: what it is to them
    // (MidiInputPort::FootControl) and the message. A bound action runs on
    // the press only.
    void received(int what, const midi::Message& m);
    // Called after the bindings or the learning changed.
    void setChanged(std::function<void()> changed) { changed_ = std::move(changed); }

  private:
    void bind(FootAction action, const FootBinding& binding);
    void changed();

    std::function<void(FootAction)> perform_;
    std::function<void()> changed_;
    FootBindings bindings_{};
    FootControlCell cell_;
    std::optional<FootAction> learning_;
    bool ownChannelOnly_ = false;
};

} // namespace corvala::live
