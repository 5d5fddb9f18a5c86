#pragma once
// The rules for the name a take is saved under: a plain file name inside the
// file panel's folder, and never the name of a file that is already there.
//
// Threads: any; no state.
#include <filesystem>
#include <string>
#include <string_view>

namespace corvala::media {

struct TakeName {
    std::string name;    // the name to use, ".mid" added when it had no extension
    std::string problem; // why the name is refused, in plain words; empty when it is fine
};

// Blanks around the name are dropped. A name of blanks, ".", "..", one with a
// "/" or one longer than a file name may be is refused.
TakeName checkTakeName(std::string_view typed);

// name when no file of that name is in folder, else the first free one of
// "stem-2.ext", "stem-3.ext", ...
std::string freeTakeName(const std::filesystem::path& folder, const std::string& name);

} // namespace corvala::media
