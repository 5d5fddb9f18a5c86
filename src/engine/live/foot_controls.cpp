/*
 * Names the foot actions, turns bindings to and from their text form, and matches channel messages
 * against them. FootControlCell packs each binding into one 32-bit atomic word, so publish() on
 * the GUI thread and take() on an arrival thread share no lock. take() checks the actions in index
 * order and returns the first match, or kFootLearnt while learning is on.
 */
#include "engine/live/foot_controls.h"

#include <charconv>

namespace corvala::live {

namespace {

struct Names {
    std::string_view key, label;
};
// Indexed by the FootAction value, so the entries must stay in the enum's order.
constexpr std::array<Names, kFootActions> kNames{{
    {"next-tuning", "Next tuning"},
    {"previous-tuning", "Previous tuning"},
    {"capo-up", "Capo up"},
    {"capo-down", "Capo down"},
    {"capo-to-zero", "Capo to 0"},
    {"record", "Record on/off"},
    {"play-stop", "Play/stop"},
    {"return-to-live", "Return to live"},
}};

// kind in bits 0-1, channel + 1 in bits 2-6, number in bits 8-14.
uint32_t pack(const FootBinding& b) {
    // Storing channel + 1 makes any channel (-1) pack to 0; e.g. controller (kind 1) 64 on channel
    // index 1 packs to 1 | 2<<2 | 64<<8 = 16393.
    return static_cast<uint32_t>(b.kind) | static_cast<uint32_t>(b.channel + 1) << 2 |
           static_cast<uint32_t>(b.number) << 8;
}
FootBinding unpack(uint32_t w) {
    return {static_cast<FootBinding::Kind>(w & 3u), static_cast<int>((w >> 2) & 31u) - 1,
            static_cast<int>((w >> 8) & 127u)};
}

// Skips leading spaces, then parses a decimal integer; when the parse fails or the value lies
// outside low..high, only the spaces are consumed.
std::optional<int> readNumber(std::string_view& text, int low, int high) {
    while (text.starts_with(' '))
        text.remove_prefix(1);
    int n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc{} || n < low || n > high) return std::nullopt;
    text.remove_prefix(static_cast<size_t>(end - text.data()));
    return n;
}

bool readWord(std::string_view& text, std::string_view word) {
    while (text.starts_with(' '))
        text.remove_prefix(1);
    if (!text.starts_with(word)) return false;
    text.remove_prefix(word.size());
    // The word must end at a space or at the end of the text, so "notes" does not read as "note".
    return text.empty() || text.front() == ' ';
}

} // namespace

std::string_view footActionKey(FootAction action) {
    return kNames[static_cast<size_t>(action)].key;
}

std::string_view footActionLabel(FootAction action) {
    return kNames[static_cast<size_t>(action)].label;
}

bool FootBinding::matches(const midi::Message& m) const {
    if (!m.isChannelMessage() || m.data1 != number) return false;
    if (channel >= 0 && m.channel() != channel) return false;
    if (kind == Kind::Controller) return m.kind() == midi::kControlChange;
    if (kind == Kind::Note) return m.isNoteOn() || m.isNoteOff();
    return false;
}

bool FootBinding::isPress(const midi::Message& m) {
    // A controller counts as a press at value 64 or more; for anything else startsNote() decides.
    if (m.kind() == midi::kControlChange && m.isChannelMessage()) return m.data2 >= 64;
    return m.startsNote();
}

std::optional<FootBinding> FootBinding::of(const midi::Message& m, bool ownChannelOnly) {
    if (!m.isChannelMessage() || m.data1 < 0 || m.data1 > midi::kMaxData) return std::nullopt;
    Kind kind = Kind::None;
    if (m.kind() == midi::kControlChange)
        kind = Kind::Controller;
    else if (m.isNoteOn() || m.isNoteOff())
        kind = Kind::Note;
    else
        return std::nullopt;
    return FootBinding{kind, ownChannelOnly ? m.channel() : -1, m.data1};
}

std::string footBindingText(const FootBinding& b) {
    if (!b.bound()) return "none";
    std::string text = b.kind == FootBinding::Kind::Controller ? "controller " : "note ";
    text += std::to_string(b.number);
    if (b.channel >= 0) text += " channel " + std::to_string(b.channel + 1);
    return text;
}

std::optional<FootBinding> readFootBinding(std::string_view text) {
    // Trailing spaces and carriage returns go first, so a line from a CRLF file still parses;
    // "none" followed by anything more is rejected.
    while (text.ends_with(' ') || text.ends_with('\r'))
        text.remove_suffix(1);
    FootBinding b;
    if (readWord(text, "none")) return text.empty() ? std::optional(b) : std::nullopt;
    if (readWord(text, "controller"))
        b.kind = FootBinding::Kind::Controller;
    else if (readWord(text, "note"))
        b.kind = FootBinding::Kind::Note;
    else
        return std::nullopt;
    const auto number = readNumber(text, 0, midi::kMaxData);
    if (!number) return std::nullopt;
    b.number = *number;
    if (text.empty()) return b;
    if (!readWord(text, "channel")) return std::nullopt;
    // Text channels count from 1 and are stored one lower, e.g. "note 60 channel 2" gives channel
    // 1.
    const auto channel = readNumber(text, 1, midi::kChannels);
    if (!channel || !text.empty()) return std::nullopt;
    b.channel = *channel - 1;
    return b;
}

FootControlCell::FootControlCell() {
    for (auto& w : words_)
        w.store(pack({}), std::memory_order_relaxed);
}

void FootControlCell::publish(const FootBindings& bindings) {
    // Each word is stored on its own with release, so a concurrent take() may see some actions old
    // and some new, but never a half-written binding.
    for (int i = 0; i < kFootActions; ++i)
        words_[static_cast<size_t>(i)].store(pack(bindings[static_cast<size_t>(i)]),
                                             std::memory_order_release);
}

int FootControlCell::take(const midi::Message& m) const {
    if (!m.isChannelMessage()) return kFootNotBound;
    for (int i = 0; i < kFootActions; ++i)
        if (unpack(words_[static_cast<size_t>(i)].load(std::memory_order_acquire)).matches(m))
            return i;
    // Learning claims only messages no binding matched, and only controllers or note starts, so a
    // bound switch still acts while the window learns.
    if (learning_.load(std::memory_order_acquire) &&
        (m.kind() == midi::kControlChange || m.startsNote()))
        return kFootLearnt;
    return kFootNotBound;
}

} // namespace corvala::live
