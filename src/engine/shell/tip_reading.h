#pragma once
// Reading the tip of the day from the bytes of the tips file: one tip per
// CR LF line, positions as 1-based byte offsets. The caller keeps the stored
// position (NextOffset) and the file; these functions only compute.
//
// Threads: any; the functions hold no state.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace corvala::shell {

// At most this many bytes are looked at from an offset, so a tip holds at
// most 254 characters (its CR LF must fall inside them).
inline constexpr std::size_t kTipReadLength = 256;

struct TipRead {
    std::string text;        // the tip, or empty when no complete line starts there
    std::int64_t nextOffset; // where the next tip starts, 1 after an empty read
};

// The line that starts at `offset` (1-based) of `fileBytes`, without leading
// and trailing blanks (char 32). nextOffset is the first byte of the
// following line, counted in the file, so leading blanks don't shift it.
TipRead ReadTipLine(std::string_view fileBytes, std::int64_t offset);

// The tip at `offset`, or the first line of the file when that read is empty.
TipRead NextTipText(std::string_view fileBytes, std::int64_t offset);

// NextTipText over the tips file at path, reading only the bytes the two
// tries look at, so a file of any size costs the same. Throws corvala::Error
// for a file that is missing, is not a regular file or cannot be read.
TipRead NextTipFromFile(const std::filesystem::path& path, std::int64_t offset);

// The stored NextOffset text as an offset: a whole number >= 1 in plain
// decimal digits (blanks around it allowed); anything else counts as 1.
std::int64_t ParseNextOffset(std::string_view stored);

} // namespace corvala::shell
