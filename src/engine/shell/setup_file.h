#pragma once
// A setup: what a player sets up before playing, kept in a small text file so
// it can be opened again. One "key = value" a line; "#" starts a comment;
// texts are quoted (core/quoted_text: control characters escaped, so a
// value reads back as it was written); a byte-order mark at the start is
// passed over. Every key is optional: a
// setup holds what it names, and reading one applies what it can and names
// the keys it skipped.
//
//   # Corvala setup
//   version = 1
//   midi-in = "USB MIDI Guitar"
//   midi-out = "Built-in synthesizer"
//   strip.1.offset = "-2"        (strips 1..16)
//   strip.1.enabled = yes
//   capo = 0                     (-36..36)
//   program.1 = 25               (channels 1..16, 0..127)
//   volume.left = 65535          (0..65535)
//   volume.right = 65535
//   folder = "/home/me/takes"    (an absolute folder)
//   soundfont = "/usr/share/sounds/sf2/FluidR3_GM.sf2"   (an absolute file)
//   controllers-through = no
//   tuning-change-channel = 0    (0 off, 1..16)
//   play-along = no
//   foot.next-tuning = controller 64           (foot controls: "none",
//   foot.capo-up = note 60 channel 2            "controller N" or "note N",
//                                               0..127, then optionally
//                                               "channel 1".."channel 16")
//   The foot actions: next-tuning, previous-tuning, capo-up, capo-down,
//   capo-to-zero, record, play-stop, return-to-live.
//
// Threads: any (pure functions).
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/live/foot_controls.h"

namespace corvala::shell {

inline constexpr int kSetupVersion = 1;
inline constexpr int kSetupStrips = 16;

struct Setup {
    std::optional<std::string> midiIn, midiOut;
    std::array<std::optional<std::string>, kSetupStrips> offsetText;
    std::array<std::optional<bool>, kSetupStrips> enabled;
    std::optional<int> capo;
    std::array<std::optional<int>, kSetupStrips> program;
    std::optional<int> volumeLeft, volumeRight;
    std::optional<std::string> folder;
    std::optional<std::string> soundFont;
    std::optional<bool> controllersThrough;
    std::optional<int> tuningChangeChannel;
    std::optional<bool> playAlong;
    std::array<std::optional<live::FootBinding>, live::kFootActions> foot;

    bool operator==(const Setup&) const = default;
};

struct SetupReading {
    Setup setup;
    // Keys (or "line N" for a line without one) that were not applied, each
    // once, in file order: unknown keys, values out of range or malformed, a
    // version this program does not know.
    std::vector<std::string> skipped;
};

SetupReading readSetup(std::string_view text);
// Every value the setup holds, in the order above, LF line ends.
std::string writeSetup(const Setup& setup);

} // namespace corvala::shell
