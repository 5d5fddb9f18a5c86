/*
 * Reads and rewrites the one-line start-up option file, choosing between the program folder and a
 * per-user folder. The OptionFolders overloads pick the place through UseProgramFolder and then
 * pass one folder to the path overloads, which do the file work. Reading runs ReadRegularFilePart
 * inside guarded and then StartupOptionOn, so a read that does not finish counts as off. Writing
 * runs four guarded steps in order and collects the names of those that failed.
 */
#include "engine/shell/startup_option.h"

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <unistd.h>

#include "core/error.h"
#include "core/guard.h"
#include "engine/shell/bounded_read.h"

namespace corvala::shell {

namespace {

// Neither line carries a line end: WriteStartupOption appends CR LF, and StartupOptionOn compares
// only the text before the first CR.
constexpr std::string_view kOnLine = "Onstart = Yes";
constexpr std::string_view kOffLine = "Onstart = No";

// The log line names the step (see guarded), the file and the cause.
std::string Describe(const std::filesystem::path& file, const std::error_code& ec) {
    return file.string() + ": " + ec.message();
}

} // namespace

bool StartupOptionOn(std::string_view fileBytes) {
    // When there is no CR, find returns npos and substr(0, npos) keeps the whole view. So "Onstart
    // = Yes\r\n" and "Onstart = Yes" are on, while "Onstart = Yes\n" and "Onstart = yes" are off.
    return fileBytes.substr(0, fileBytes.find('\r')) == kOnLine;
}

// The option is one short line; a few bytes more show whether it ends there.
constexpr std::size_t kOptionReadLength = 64;

bool ReadStartupOption(const std::filesystem::path& folder) {
    // bytes stays nullopt if the guarded read does not finish or ReadRegularFilePart returns none;
    // either way the option reads as off.
    std::optional<std::string> bytes;
    guarded("start-up option",
            [&] { bytes = ReadRegularFilePart(folder / kOptionFileName, 0, kOptionReadLength); });
    return bytes && StartupOptionOn(*bytes);
}

namespace {

// access() also sees a read-only mount, which root's permission bits do not.
bool Writable(const std::filesystem::path& folder) {
    const std::filesystem::path file = folder / kOptionFileName;
    std::error_code ec;
    // An existing option file that access rejects for writing rules the folder out, even when the
    // folder itself is writable. A failed exists check counts as no file.
    if (std::filesystem::exists(file, ec) && ::access(file.c_str(), W_OK) != 0) return false;
    // Creating a file in the folder needs both write and search permission on it.
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

bool UseProgramFolder(const OptionFolders& folders) {
    // An installed program never uses its own folder, even where it could write there.
    if (folders.installed) return false;
    // With no user folder to fall back on, the program folder is used without checking that it is
    // writable.
    return folders.user.empty() || Writable(folders.program);
}

} // namespace

// Walks both paths backwards and requires every component of the installed path to match the
// folder's last components. For example, an installed path a/b matches /x/a/b but not /x/b.
bool InstalledProgramFolder(const std::filesystem::path& programFolder) {
    const std::filesystem::path installed(CORVALA_PROGRAM_DIR);
    auto folder = programFolder.lexically_normal();
    // lexically_normal keeps a trailing separator as an empty last component, which would never
    // match.
    if (!folder.has_filename()) folder = folder.parent_path(); // a trailing "/"
    auto part = folder.end();
    for (auto want = installed.end(); want != installed.begin();) {
        // Running out of folder components first means the folder is too short to end in the
        // installed path.
        if (part == folder.begin() || *--part != *--want) return false;
    }
    return true;
}

std::filesystem::path UserOptionFolder(const char* xdgConfigHome, const char* home) {
    // The XDG rule: a relative XDG_CONFIG_HOME is ignored.
    if (xdgConfigHome && xdgConfigHome[0] == '/')
        return std::filesystem::path(xdgConfigHome) / "Corvala";
    // An empty HOME counts as unset. The empty result means no user folder to the OptionFolders
    // callers.
    if (home && home[0] != '\0') return std::filesystem::path(home) / ".config" / "Corvala";
    return {};
}

bool ReadStartupOption(const OptionFolders& folders) {
    if (UseProgramFolder(folders)) return ReadStartupOption(folders.program);
    if (folders.user.empty()) return false; // installed, with no user folder
    std::error_code ec;
    // An installed program reads the user folder even when no file is there, which reads as off.
    // An uninstalled one falls back to the program folder's file, which may exist though that
    // folder cannot be written.
    if (std::filesystem::exists(folders.user / kOptionFileName, ec) || folders.installed)
        return ReadStartupOption(folders.user);
    return ReadStartupOption(folders.program);
}

std::vector<std::string> WriteStartupOption(const OptionFolders& folders, bool on) {
    if (UseProgramFolder(folders)) return WriteStartupOption(folders.program, on);
    if (folders.user.empty()) {
        logLine("start-up option: no per-user folder (neither XDG_CONFIG_HOME nor HOME is set)");
        // Returns the same step name the path overload reports when fopen fails.
        return {"create"};
    }
    std::error_code ec;
    // A failure here is only logged; the write is still tried, and its create step fails if the
    // folder is absent.
    std::filesystem::create_directories(folders.user, ec);
    if (ec) logLine("start-up option: cannot make " + folders.user.string() + ": " + ec.message());
    return WriteStartupOption(folders.user, on);
}

std::vector<std::string> WriteStartupOption(const std::filesystem::path& folder, bool on) {
    const std::filesystem::path file = folder / kOptionFileName;
    std::vector<std::string> failed;
    // Runs one action under guarded and records the bare step name when guarded returns false.
    // Later steps still run: a failed delete followed by a successful create still writes the
    // file.
    const auto step = [&](const char* name, auto&& action) {
        if (!guarded(("start-up option " + std::string(name)).c_str(), action))
            failed.emplace_back(name);
    };
    step("delete", [&] {
        std::error_code ec;
        // remove reports no error for a file that does not exist, so a first write has no delete
        // failure.
        std::filesystem::remove(file, ec);
        if (ec) throw Error(Describe(file, ec));
    });
    std::FILE* out = nullptr;
    step("create", [&] {
        // Binary mode writes the CR LF bytes unchanged.
        out = std::fopen(file.c_str(), "wb");
        if (!out) throw Error(Describe(file, {errno, std::generic_category()}));
    });
    // Writing and closing need the file that creating opened.
    if (!out) return failed;
    step("write", [&] {
        std::string line(on ? kOnLine : kOffLine);
        line += "\r\n";
        // A short write throws with the errno that fwrite left.
        if (std::fwrite(line.data(), 1, line.size(), out) != line.size())
            throw Error(Describe(file, {errno, std::generic_category()}));
    });
    step("close", [&] {
        // fclose runs even after a failed write, which releases the stream. A nonzero result, such
        // as a failing flush of buffered bytes, is the close step's failure.
        if (std::fclose(out) != 0) throw Error(Describe(file, {errno, std::generic_category()}));
    });
    return failed;
}

} // namespace corvala::shell
