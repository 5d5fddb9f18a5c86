/*
 * Checks a typed take name and finds a file name for it that is not yet used in a folder.
 * freeTakeName splits the name at its last dot, and every name checkTakeName accepts has one,
 * because ".mid" is added where the dot is missing or leading.
 */
#include "engine/media/take_name.h"

#include <climits>

namespace corvala::media {

TakeName checkTakeName(std::string_view typed) {
    const size_t first = typed.find_first_not_of(' ');
    if (first == std::string_view::npos) return {{}, "a name of blanks is no file name"};
    // Only spaces are trimmed, not tabs: "  take 1 " becomes "take 1".
    std::string name(typed.substr(first, typed.find_last_not_of(' ') - first + 1));
    if (name.find('/') != std::string::npos)
        return {{}, "a file name cannot hold \"/\"; choose the folder in the file panel"};
    if (name == "." || name == "..") return {{}, "\"" + name + "\" is no file name"};
    const size_t dot = name.rfind('.');
    // A name with no dot, or with only a leading one, gets ".mid": "song" gives "song.mid" and
    // ".intro" gives ".intro.mid", while "song.txt" stays as it is.
    if (dot == std::string::npos || dot == 0) name += ".mid";
    // Checked after ".mid" is added, so the limit counts the extension too.
    if (name.size() > NAME_MAX) return {{}, "the name is too long for a file"};
    return {name, {}};
}

namespace {

// A dangling link counts as taken too: renaming over it would replace it.
bool taken(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

} // namespace

std::string freeTakeName(const std::filesystem::path& folder, const std::string& name) {
    if (!taken(folder / name)) return name;
    const size_t dot = name.rfind('.');
    std::string stem = name.substr(0, dot);
    const std::string extension = name.substr(dot);
    // "take-2.mid" taken goes on with "take-3.mid", not "take-2-2.mid".
    long n = 2;
    const size_t dash = stem.rfind('-');
    const std::string digits = dash == std::string::npos ? "" : stem.substr(dash + 1);
    // Fewer than nine digits keep stol and the +1 far from overflowing long; with "take-07.mid"
    // taken, the count goes on from 8 and tries "take-8.mid".
    if (!digits.empty() && digits.size() < 9 &&
        digits.find_first_not_of("0123456789") == std::string::npos) {
        n = std::stol(digits) + 1;
        stem.resize(dash);
    }
    // Counts upward until a candidate is free; each try costs one symlink_status call.
    for (;; ++n) {
        const std::string candidate = stem + "-" + std::to_string(n) + extension;
        if (!taken(folder / candidate)) return candidate;
    }
}

} // namespace corvala::media
