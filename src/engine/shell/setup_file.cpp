/*
 * Parses and writes the setup text line by line. readSetup trims each line, splits it at the first
 * '=' and hands key and value to apply. apply checks the value against that key's range or form
 * and stores it only when it is accepted. Each key that is refused is recorded once in skipped.
 * writeSetup emits only the fields that are set, each under the key apply reads.
 */
#include "engine/shell/setup_file.h"

#include <algorithm>
#include <charconv>

#include "core/quoted_text.h"

namespace corvala::shell {

namespace {

std::string_view trim(std::string_view s) {
    // Carriage returns are trimmed too, so CRLF files read like LF ones.
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

std::optional<int> readInt(std::string_view v, int low, int high) {
    int n = 0;
    const char* end = v.data() + v.size();
    // from_chars takes no leading '+', so one is skipped by hand: "+5" reads as 5, while "++5" and
    // "" are refused.
    const auto [p, ec] = std::from_chars(v.data() + (!v.empty() && v[0] == '+'), end, n);
    // The whole text must be a number within low..high inclusive: "5x" is refused, and so is "37"
    // for capo.
    if (ec != std::errc{} || p != end || n < low || n > high) return std::nullopt;
    return n;
}

std::optional<bool> readBool(std::string_view v) {
    // Only lowercase "yes" and "no" are read; "Yes" or "true" is refused.
    if (v == "yes") return true;
    if (v == "no") return false;
    return std::nullopt;
}

// "strip.3.offset" → 2 with field "offset"; nullopt when the number is not 1..16.
std::optional<int> numbered(std::string_view key, std::string_view prefix, std::string_view field) {
    if (!key.starts_with(prefix)) return std::nullopt;
    key.remove_prefix(prefix.size());
    if (!field.empty()) {
        const std::string suffix = "." + std::string(field);
        if (!key.ends_with(suffix)) return std::nullopt;
        key.remove_suffix(suffix.size());
    }
    // A '+' is refused here although readInt would take it, so "strip.+3.offset" does not stand
    // for "strip.3.offset".
    if (key.empty() || key[0] == '+') return std::nullopt;
    const auto n = readInt(key, 1, kSetupStrips);
    // "program.16" with an empty field gives 15; "strip.17.offset" fails the range check.
    return n ? std::optional<int>(*n - 1) : std::nullopt;
}

// Applies one key; false when the key is unknown or its value is refused.
bool apply(Setup& s, std::string_view key, std::string_view value) {
    // Stores only a parsed value; a refused one leaves the field as it was and reports false.
    auto set = [](auto& field, auto parsed) {
        if (!parsed) return false;
        field = *parsed;
        return true;
    };
    // The version is checked but not stored: 1 passes, while a newer number puts "version" in
    // skipped and the other lines still apply.
    if (key == "version") return readInt(value, 1, kSetupVersion).has_value();
    if (key == "midi-in") return set(s.midiIn, readQuoted(value));
    if (key == "midi-out") return set(s.midiOut, readQuoted(value));
    // The same range as presets::kCapoMin..kCapoMax.
    if (key == "capo") return set(s.capo, readInt(value, -36, 36));
    if (key == "volume.left") return set(s.volumeLeft, readInt(value, 0, 65535));
    if (key == "volume.right") return set(s.volumeRight, readInt(value, 0, 65535));
    if (key == "controllers-through") return set(s.controllersThrough, readBool(value));
    // 0 is allowed besides the channels 1..16.
    if (key == "tuning-change-channel")
        return set(s.tuningChangeChannel, readInt(value, 0, kSetupStrips));
    if (key == "play-along") return set(s.playAlong, readBool(value));
    // A "foot." key that names no action falls through to the checks below and ends as unknown.
    if (key.starts_with("foot."))
        for (int i = 0; i < live::kFootActions; ++i)
            if (key.substr(5) == live::footActionKey(static_cast<live::FootAction>(i)))
                return set(s.foot[static_cast<size_t>(i)], live::readFootBinding(value));
    if (key == "folder" || key == "soundfont") {
        const auto path = readQuoted(value);
        // Only absolute paths are taken; "takes" or "~/takes" is refused.
        if (!path || !path->starts_with('/')) return false;
        (key == "folder" ? s.folder : s.soundFont) = *path;
        return true;
    }
    // The number is 1-based in the key and 0-based as an index.
    if (const auto i = numbered(key, "strip.", "offset"))
        return set(s.offsetText[static_cast<size_t>(*i)], readQuoted(value));
    if (const auto i = numbered(key, "strip.", "enabled"))
        return set(s.enabled[static_cast<size_t>(*i)], readBool(value));
    if (const auto i = numbered(key, "program.", ""))
        return set(s.program[static_cast<size_t>(*i)], readInt(value, 0, 127));
    return false;
}

} // namespace

SetupReading readSetup(std::string_view text) {
    text = withoutByteOrderMark(text);
    SetupReading r;
    auto skip = [&r](std::string name) {
        if (std::find(r.skipped.begin(), r.skipped.end(), name) == r.skipped.end())
            r.skipped.push_back(std::move(name));
    };
    int lineNumber = 0;
    while (!text.empty()) {
        // Blank and comment lines count too, so "line N" is the line number an editor shows.
        ++lineNumber;
        const auto eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
        line = trim(line);
        if (line.empty() || line[0] == '#') continue;
        // Split at the first '=', so a quoted value may itself hold '='.
        const auto eq = line.find('=');
        // A line with no '=', or with an empty key as in "= 5", is named by its line number, since
        // there is no key to name.
        if (eq == std::string_view::npos || trim(line.substr(0, eq)).empty()) {
            skip("line " + std::to_string(lineNumber));
            continue;
        }
        const std::string_view key = trim(line.substr(0, eq));
        // A key given twice is applied twice, so the later value wins; a refused later value keeps
        // the earlier one.
        if (!apply(r.setup, key, trim(line.substr(eq + 1)))) skip(std::string(key));
    }
    return r;
}

std::string writeSetup(const Setup& s) {
    // The version line is always written, so even an empty Setup gives a text that readSetup reads
    // with nothing skipped.
    std::string out = "# Corvala setup\nversion = " + std::to_string(kSetupVersion) + "\n";
    auto line = [&out](const std::string& key, const std::string& value) {
        out += key + " = " + value + "\n";
    };
    auto yesNo = [](bool b) { return std::string(b ? "yes" : "no"); };
    if (s.midiIn) line("midi-in", quotedText(*s.midiIn));
    if (s.midiOut) line("midi-out", quotedText(*s.midiOut));
    // Strips are numbered from 1 in the text.
    for (int i = 0; i < kSetupStrips; ++i) {
        const std::string strip = "strip." + std::to_string(i + 1);
        if (const auto& t = s.offsetText[static_cast<size_t>(i)])
            line(strip + ".offset", quotedText(*t));
        if (const auto& e = s.enabled[static_cast<size_t>(i)]) line(strip + ".enabled", yesNo(*e));
    }
    if (s.capo) line("capo", std::to_string(*s.capo));
    for (int i = 0; i < kSetupStrips; ++i)
        if (const auto& p = s.program[static_cast<size_t>(i)])
            line("program." + std::to_string(i + 1), std::to_string(*p));
    if (s.volumeLeft) line("volume.left", std::to_string(*s.volumeLeft));
    if (s.volumeRight) line("volume.right", std::to_string(*s.volumeRight));
    if (s.folder) line("folder", quotedText(*s.folder));
    if (s.soundFont) line("soundfont", quotedText(*s.soundFont));
    if (s.controllersThrough) line("controllers-through", yesNo(*s.controllersThrough));
    if (s.tuningChangeChannel)
        line("tuning-change-channel", std::to_string(*s.tuningChangeChannel));
    if (s.playAlong) line("play-along", yesNo(*s.playAlong));
    // Foot keys use the footActionKey spelling that apply compares against.
    for (int i = 0; i < live::kFootActions; ++i)
        if (const auto& b = s.foot[static_cast<size_t>(i)])
            line("foot." + std::string(live::footActionKey(static_cast<live::FootAction>(i))),
                 live::footBindingText(*b));
    return out;
}

} // namespace corvala::shell
