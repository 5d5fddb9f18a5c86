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

} // namespace corvala::shell
