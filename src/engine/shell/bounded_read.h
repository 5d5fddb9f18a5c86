#pragma once
// Reading a few bytes of a file that start-up needs, so that a FIFO, a device
// or a huge file in its place can neither block nor flood the program.
//
// Threads: any; no state.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace corvala::shell {

// At most maxBytes from offset (0-based) of the regular file at path, fewer
// at its end. nullopt when nothing is there; throws corvala::Error naming the
// path for something that is not a regular file or cannot be read. Opening
// never waits for a writer.
std::optional<std::string> ReadRegularFilePart(const std::filesystem::path& path,
                                               std::uint64_t offset, std::size_t maxBytes);

// Why the file at path may not be read whole: it is not a regular file (a
// link counts as what it names), or it is larger than maxBytes. nullopt when
// it may be read or when nothing is there. Never opens the file, so a FIFO
// cannot make it wait.
std::optional<std::string> UnreadableFileProblem(const std::filesystem::path& path,
                                                 std::uint64_t maxBytes);

} // namespace corvala::shell
