#include "engine/shell/startup_option.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <system_error>

#include "core/error.h"
#include "core/guard.h"

namespace corvala::shell {

namespace {

constexpr std::string_view kOnLine = "Onstart = Yes";
constexpr std::string_view kOffLine = "Onstart = No";

// The log line names the step (see guarded), the file and the cause.
std::string Describe(const std::filesystem::path& file, const std::error_code& ec) {
    return file.string() + ": " + ec.message();
}

} // namespace

bool StartupOptionOn(std::string_view fileBytes) {
    return fileBytes.substr(0, fileBytes.find('\r')) == kOnLine;
}

bool ReadStartupOption(const std::filesystem::path& folder) {
    const std::filesystem::path file = folder / kOptionFileName;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::error_code ec;
        if (std::filesystem::exists(file, ec)) logLine("cannot read " + file.string());
        return false;
    }
    std::string firstLine;
    std::getline(in, firstLine, '\r');
    return StartupOptionOn(firstLine);
}

std::vector<std::string> WriteStartupOption(const std::filesystem::path& folder, bool on) {
    const std::filesystem::path file = folder / kOptionFileName;
    std::vector<std::string> failed;
    const auto step = [&](const char* name, auto&& action) {
        if (!guarded(("start-up option " + std::string(name)).c_str(), action))
            failed.emplace_back(name);
    };
    step("delete", [&] {
        std::error_code ec;
        std::filesystem::remove(file, ec);
        if (ec) throw Error(Describe(file, ec));
    });
    std::FILE* out = nullptr;
    step("create", [&] {
        out = std::fopen(file.c_str(), "wb");
        if (!out) throw Error(Describe(file, {errno, std::generic_category()}));
    });
    // Writing and closing need the file that creating opened.
    if (!out) return failed;
    step("write", [&] {
        std::string line(on ? kOnLine : kOffLine);
        line += "\r\n";
        if (std::fwrite(line.data(), 1, line.size(), out) != line.size())
            throw Error(Describe(file, {errno, std::generic_category()}));
    });
    step("close", [&] {
        if (std::fclose(out) != 0) throw Error(Describe(file, {errno, std::generic_category()}));
    });
    return failed;
}

} // namespace corvala::shell
