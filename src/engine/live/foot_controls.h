#pragma once
// Foot controls: the actions a foot controller can take, the controller or
// note bound to each, their text form (setups and the per-user store), and
// the cell through which the window publishes the bindings to the thread
// where messages arrive.
#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/midi.h"

namespace corvala::live {

enum class FootAction : int8_t {
    NextTuning,
    PreviousTuning,
    CapoUp,
    CapoDown,
    CapoToZero,
    Record,
    PlayStop,
    ReturnToLive,
};
inline constexpr int kFootActions = 8;

// "next-tuning", as setups name it.
std::string_view footActionKey(FootAction action);
// "Next tuning", as the window and the status line name it.
std::string_view footActionLabel(FootAction action);

struct FootBinding {
    enum class Kind : uint8_t { None, Controller, Note };
    Kind kind = Kind::None;
    int channel = -1; // 0..15, or -1 for any channel
    int number = 0;   // the controller or note, 0..127

    bool bound() const { return kind != Kind::None; }
    // The controller of that number, or a note-on or note-off of that note,
    // on the channel.
    bool matches(const midi::Message& m) const;
    // What a press of the foot switch is: a controller at 64 or above, a
    // note-on with a velocity.
    static bool isPress(const midi::Message& m);
    // A controller or note as the one it arrived as, on its channel or any.
    static std::optional<FootBinding> of(const midi::Message& m, bool ownChannelOnly);
    bool operator==(const FootBinding&) const = default;
};

using FootBindings = std::array<FootBinding, kFootActions>;

// "none", "controller 64", "note 60 channel 2" (channels 1..16).
std::string footBindingText(const FootBinding& binding);
// The text form back; nullopt when it is none of those.
std::optional<FootBinding> readFootBinding(std::string_view text);

// What the arrival thread makes of a message: not the foot's (-1), the index
// of the action it is bound to, or kFootLearnt while the window learns.
inline constexpr int kFootNotBound = -1;
inline constexpr int kFootLearnt = kFootActions;

// The bindings as one plain atomic word each: the window writes, the threads
// where messages arrive read without waiting or allocating. A reader that
// overlaps a publish sees each binding either old or new, which is all any
// one message needs.
class FootControlCell {
  public:
    FootControlCell();

    // GUI thread.
    void publish(const FootBindings& bindings);
    // GUI thread: while on, the next controller or note-on is the window's.
    void setLearning(bool on) { learning_.store(on, std::memory_order_release); }

    // Any thread, lock-free: what m is to the foot controls (see above).
    // Bound messages, presses and releases alike, leave the live stream.
    int take(const midi::Message& m) const;

  private:
    std::array<std::atomic<uint32_t>, kFootActions> words_;
    std::atomic<bool> learning_{false};
};

} // namespace corvala::live
