/*
 * Picks a SoundFont path. Each preferred file name is tried in every folder before the next name,
 * so name order outweighs folder order. Failing that, the first folder holding any .sf2 or .sf3
 * file gives its smallest path by string comparison. CORVALA_SOUNDFONT, when set and non-empty,
 * overrides the whole search.
 */
#include "engine/live/synth/soundfont_search.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace corvala::live {

namespace fs = std::filesystem;

std::vector<std::string> systemSoundFontFolders() {
    return {"/usr/share/sounds/sf2", "/usr/share/soundfonts", "/usr/share/sounds/sf3",
            "/usr/local/share/soundfonts"};
}

std::string findGeneralMidiSoundFont(const std::vector<std::string>& folders) {
    static const char* const preferred[] = {"FluidR3_GM.sf2", "FluidR3_GM.sf3", "default-GM.sf2",
                                            "default-GM.sf3", "TimGM6mb.sf2"};
    std::error_code ec;
    for (const char* name : preferred)
        for (const auto& folder : folders) {
            const fs::path candidate = fs::path(folder) / name;
            // With the error_code overload, a missing or unreadable folder gives false instead of
            // throwing.
            if (fs::is_regular_file(candidate, ec)) return candidate.string();
        }
    for (const auto& folder : folders) {
        std::vector<std::string> fonts;
        // Iteration ends at the first error; the clear below keeps that error from stopping the
        // next folder's scan.
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const auto ext = it->path().extension();
            if ((ext == ".sf2" || ext == ".sf3") && it->is_regular_file(ec))
                fonts.push_back(it->path().string());
        }
        ec.clear();
        // Example: a.sf2 and b.sf3 in one folder gives a.sf2.
        if (!fonts.empty()) return *std::min_element(fonts.begin(), fonts.end());
    }
    return {};
}

std::string defaultSoundFont() {
    // An empty value counts as unset.
    if (const char* chosen = std::getenv("CORVALA_SOUNDFONT"); chosen && *chosen) return chosen;
    return findGeneralMidiSoundFont(systemSoundFontFolders());
}

} // namespace corvala::live
