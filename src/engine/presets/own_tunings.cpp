/*
 * Reads and writes the own-tunings text and keeps the in-memory list in step with the file. load
 * fills the list from the file. save and remove build a changed copy, write it through a
 * PendingFile that replaces the file with one rename, and adopt the copy only after that. A failed
 * write therefore leaves both list and file as they were. Leftover temporary files from an
 * interrupted save are cleared before reading and before each write.
 */
#include "engine/presets/own_tunings.h"

#include <algorithm>
#include <cstdlib>

#include "core/error.h"
#include "core/quoted_text.h"
#include "engine/media/smf_file_io.h"
#include "engine/presets/tuning_presets.h"
#include "engine/shell/bounded_read.h"

namespace corvala::presets {

namespace {
constexpr size_t kMaxNameLength = 60;
constexpr std::size_t kMaxFileBytes = 1 << 20;
} // namespace

std::vector<OwnTuning> readOwnTunings(std::string_view text) {
    text = withoutByteOrderMark(text);
    std::vector<OwnTuning> out;
    while (!text.empty()) {
        const auto eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
        // A CR and spaces before the line end are dropped, so CRLF files read the same as LF ones.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.remove_suffix(1);

        OwnTuning t;
        const auto name = takeQuoted(line);
        // A line whose name is missing, malformed or refused by ownTuningNameProblem is passed
        // over, so a hand-edited file cannot bring in a name that save would refuse.
        if (!name || ownTuningNameProblem(*name)) continue;
        t.name = *name;
        const auto eq = line.find_first_not_of(" \t");
        // Only blanks may stand between the name and the '='.
        if (eq == std::string_view::npos || line[eq] != '=') continue;
        line.remove_prefix(eq + 1);
        bool whole = true;
        for (auto& offset : t.offsets) {
            const auto o = takeQuoted(line);
            if (!o) {
                whole = false;
                break;
            }
            offset = *o;
        }
        // Fewer than six offsets, or anything left after the sixth, drops the whole line.
        if (!whole || line.find_first_not_of(" \t") != std::string_view::npos) continue;
        // A repeated name keeps the later line, at the later position: lines A, B, A' give B, A'.
        std::erase_if(out, [&](const OwnTuning& o) { return o.name == t.name; });
        out.push_back(std::move(t));
    }
    return out;
}

std::string writeOwnTunings(const std::vector<OwnTuning>& tunings) {
    std::string out;
    for (const OwnTuning& t : tunings) {
        // Writes the form readOwnTunings reads: quoted name, " =", six quoted offsets, LF.
        out += quotedText(t.name) + " =";
        for (const auto& o : t.offsets)
            out += " " + quotedText(o);
        out += "\n";
    }
    return out;
}

std::optional<std::string> ownTuningNameProblem(std::string_view name) {
    // A name with a tab among other characters is still refused just below, as a control character
    // (0x09 < 0x20).
    if (name.find_first_not_of(" \t") == std::string_view::npos) return "the name is blank";
    if (std::any_of(name.begin(), name.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
        return "the name holds a control character";
    if (characterCount(name) > kMaxNameLength)
        return "the name is longer than " + std::to_string(kMaxNameLength) + " characters";
    // Compared with the whole preset text, such as "Open D: D A F# A D", exactly and
    // case-sensitively.
    for (const TuningPreset& p : tuningPresets())
        if (p.text == name) return "a built-in tuning has that name";
    return std::nullopt;
}

std::filesystem::path ownTuningsPath() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::filesystem::path base;
    // XDG_CONFIG_HOME is used only when it is absolute; otherwise HOME, or /tmp when HOME is
    // unset, gives the .config base.
    if (xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::filesystem::path(home ? home : "/tmp") / ".config";
    }
    return base / "Corvala" / "tunings.txt";
}

OwnTunings::OwnTunings(std::filesystem::path file) : file_(std::move(file)) {}

void OwnTunings::load() {
    // Cleared first, so a throw below leaves an empty list rather than stale entries.
    tunings_.clear();
    media::removeLeftoverTemporaryFiles(file_.parent_path().string());
    // One byte more than allowed tells a file that is too large from one
    // that just fits; a FIFO or a device in its place is refused unread.
    const auto text = shell::ReadRegularFilePart(file_, 0, kMaxFileBytes + 1);
    // nullopt means no file is there, so the list stays empty.
    if (!text) return;
    if (text->size() > kMaxFileBytes)
        throw Error("own tunings: " + file_.string() + " is larger than " +
                    std::to_string(kMaxFileBytes) + " bytes; it was not read");
    tunings_ = readOwnTunings(*text);
}

void OwnTunings::save(const OwnTuning& tuning) {
    if (const auto problem = ownTuningNameProblem(tuning.name))
        throw Error("cannot keep the tuning: " + *problem);
    // Works on a copy, so tunings_ is untouched if write throws. A tuning of the same name is
    // replaced where it stands; a new one goes last.
    auto next = tunings_;
    const auto same = std::find_if(next.begin(), next.end(),
                                   [&](const OwnTuning& t) { return t.name == tuning.name; });
    if (same != next.end())
        *same = tuning;
    else
        next.push_back(tuning);
    write(next);
    tunings_ = std::move(next);
}

void OwnTunings::remove(std::string_view name) {
    auto next = tunings_;
    std::erase_if(next, [&](const OwnTuning& t) { return t.name == name; });
    write(next);
    tunings_ = std::move(next);
}

void OwnTunings::write(const std::vector<OwnTuning>& tunings) const {
    std::error_code ec;
    // A failure to make the folder is ignored here; it then shows when PendingFile is constructed,
    // which throws for a missing folder.
    std::filesystem::create_directories(file_.parent_path(), ec);
    media::removeLeftoverTemporaryFiles(file_.parent_path().string());
    const std::string text = writeOwnTunings(tunings);
    // If write or commit throws, nothing is committed, so the old file stays and PendingFile
    // removes its temporary file.
    media::PendingFile file(file_.string());
    file.write({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    file.commit();
}

} // namespace corvala::presets
