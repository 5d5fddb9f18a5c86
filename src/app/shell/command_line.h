#pragma once
// What the command line asks for, read before any window or display exists so
// that --help and --version work on a bare terminal, and an unknown option is
// refused there too. Qt's own options (-platform, -style, …) are let through
// for Qt.
#include <string>
#include <vector>

namespace corvala::shell {

struct CommandLine {
    enum class Request { Run, Help, Version, Wrong };
    Request request = Request::Run;
    // A setup file to open after start-up, or empty.
    std::string setupFile;
    // Wrong: what is wrong, e.g. "unknown option --bogus".
    std::string problem;
};

CommandLine readCommandLine(const std::vector<std::string>& args);

// The text --help prints; its first line is the usage line.
std::string usageText();
// What a wrong command line prints on standard error: "corvala: " and the
// problem, then the usage line.
std::string wrongUsageText(const CommandLine& line);
// The exit status of a wrong command line.
inline constexpr int kWrongUsageStatus = 2;
// The text --version prints: the program's name and version.
std::string versionText();

} // namespace corvala::shell
