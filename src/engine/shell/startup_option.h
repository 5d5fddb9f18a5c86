#pragma once
// The start-up option file "corvala.ini" next to the program: its first line
// "Onstart = Yes" opens the tip window at start-up; Tips-On and Tips-Off
// rewrite it.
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

// Reads the option file in `folder`; a missing, empty or unreadable file is off.
bool ReadStartupOption(const std::filesystem::path& folder);

// Rewrites the option file in `folder` with "Onstart = Yes" (on) or
// "Onstart = No" and CR LF: delete, create, write, close. A failing step is
// logged and skipped; returns the steps that failed, e.g. {"create"}.
std::vector<std::string> WriteStartupOption(const std::filesystem::path& folder, bool on);

} // namespace corvala::shell
