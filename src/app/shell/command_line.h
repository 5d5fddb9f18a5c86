#pragma once
// What the command line asks for, read before any window or display exists so
// that --help and --version work on a bare terminal. Options this does not
// know are left for Qt (-platform, -style, …).
#include <string>
#include <vector>

namespace corvala::shell {

struct CommandLine {
    enum class Request { Run, Help, Version };
    Request request = Request::Run;
    // A setup file to open after start-up, or empty.
    std::string setupFile;
};

CommandLine readCommandLine(const std::vector<std::string>& args);

// The text --help prints.
std::string usageText();
// The text --version prints: the program's name and version.
std::string versionText();

} // namespace corvala::shell
