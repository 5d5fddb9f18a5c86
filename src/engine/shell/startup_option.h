#pragma once
// The start-up option file "corvala.ini" next to the program: its first line
// "Onstart = Yes" opens the tip window at start-up; Tips-On and Tips-Off
// rewrite it. An installed program keeps it per user instead, even when its
// folder could be written (as root), and so does a program whose folder
// cannot be written.
//
// Threads: GUI thread (file access in the program folder).
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace corvala::shell {

inline constexpr const char* kOptionFileName = "corvala.ini";

// True when the first line of the file's bytes is exactly "Onstart = Yes".
// The line runs to the first CR or to the end; a lone LF stays in the line.
bool StartupOptionOn(std::string_view fileBytes);

// Reads the option file in `folder`; a missing, empty or unreadable file is
// off, and so is anything but a regular file. Only the first bytes are read.
bool ReadStartupOption(const std::filesystem::path& folder);

// Rewrites the option file in `folder` with "Onstart = Yes" (on) or
// "Onstart = No" and CR LF: delete, create, write, close. A failing step is
// logged and skipped; returns the steps that failed, e.g. {"create"}.
std::vector<std::string> WriteStartupOption(const std::filesystem::path& folder, bool on);

// The per-user folder: $XDG_CONFIG_HOME/Corvala, else $HOME/.config/Corvala;
// empty when neither variable is set (either may be null).
std::filesystem::path UserOptionFolder(const char* xdgConfigHome, const char* home);

// True for the folder an installation puts the program in (".../lib/corvala",
// as cmake/Install.cmake does), not a build folder.
bool InstalledProgramFolder(const std::filesystem::path& programFolder);

// Where the option lives: the user folder for an installed program, else the
// program folder while it can be written there, else the user folder.
// Reading takes the program folder's file when that is the place, else the
// user's file when there is one, else (not installed) the program folder's.
// An installed program without a user folder neither reads nor writes one.
struct OptionFolders {
    std::filesystem::path program;
    std::filesystem::path user;
    bool installed = false;
};
bool ReadStartupOption(const OptionFolders& folders);
// Creates the user folder when it is the place. Returns the failed steps.
std::vector<std::string> WriteStartupOption(const OptionFolders& folders, bool on);

} // namespace corvala::shell
