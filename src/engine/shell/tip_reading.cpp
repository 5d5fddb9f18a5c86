/*
 * Finds one CR LF-ended tip line at a 1-based byte offset and wraps to the first line when none is
 * found there. ReadTipLine works on bytes in memory. NextTipText and NextTipFromFile both try the
 * given offset and then offset 1; the file version reads only kTipReadLength bytes at each try and
 * shifts nextOffset back to file positions. ParseNextOffset turns the stored text into the offset
 * they take.
 */
#include "engine/shell/tip_reading.h"

#include <limits>

#include "core/error.h"
#include "engine/shell/bounded_read.h"

namespace corvala::shell {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

std::size_t LeadingBlanks(std::string_view s) {
    const std::size_t k = s.find_first_not_of(' ');
    // A window of only blanks gives its whole length, so remove_prefix leaves it empty and no CR
    // LF is found.
    return k == std::string_view::npos ? s.size() : k;
}

} // namespace

TipRead ReadTipLine(std::string_view fileBytes, std::int64_t offset) {
    // An offset equal to the size is allowed and gives a one-byte window. Below 1 or past the end
    // is an empty read at 1.
    if (offset < 1 || static_cast<std::uint64_t>(offset) > fileBytes.size()) return {{}, 1};
    std::string_view window =
        fileBytes.substr(static_cast<std::size_t>(offset - 1), kTipReadLength);
    const std::size_t leading = LeadingBlanks(window);
    // Trailing blanks of the bytes read lie after any CR LF in them, so only
    // the leading ones can change the line.
    window.remove_prefix(leading);
    const std::size_t cr = window.find(kLineEnd);
    // A line whose CR LF lies beyond the bytes looked at counts as no line.
    if (cr == std::string_view::npos) return {{}, 1};
    // For example, offset 10 with two blanks and then "Hi\r\n" gives leading 2, cr 2, consumed 6
    // and nextOffset 16.
    const auto consumed = static_cast<std::int64_t>(leading + cr + kLineEnd.size());
    return {std::string(window.substr(0, cr)), offset + consumed};
}

TipRead NextTipText(std::string_view fileBytes, std::int64_t offset) {
    TipRead tip = ReadTipLine(fileBytes, offset);
    // A bare CR LF line also has empty text, so a blank line sends the next tip back to the start.
    if (tip.text.empty()) tip = ReadTipLine(fileBytes, 1);
    return tip;
}

TipRead NextTipFromFile(const std::filesystem::path& path, std::int64_t offset) {
    // The line at offset, read as a file of its own that starts there.
    const auto lineAt = [&](std::int64_t at) -> TipRead {
        if (at < 1) return {{}, 1};
        const std::optional<std::string> bytes =
            ReadRegularFilePart(path, static_cast<std::uint64_t>(at - 1), kTipReadLength);
        // Only a nullopt throws here; a short or empty part just gives an empty tip.
        if (!bytes) throw Error("cannot read " + path.string() + ": no such file");
        TipRead tip = ReadTipLine(*bytes, 1);
        // ReadTipLine counted from the part's first byte, and adding at - 1 turns that into a file
        // offset. For example, at 100 and a 20-byte line give 21 + 99 = 120.
        if (!tip.text.empty()) tip.nextOffset += at - 1;
        return tip;
    };
    TipRead tip = lineAt(offset);
    if (tip.text.empty()) tip = lineAt(1);
    return tip;
}

std::int64_t ParseNextOffset(std::string_view stored) {
    const std::size_t first = stored.find_first_not_of(' ');
    if (first == std::string_view::npos) return 1;
    const std::size_t last = stored.find_last_not_of(' ');
    // Only the outer blanks are trimmed: " 12 " parses as 12, but "1 2" meets the blank in the
    // loop and gives 1.
    const std::string_view digits = stored.substr(first, last - first + 1);
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    std::int64_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return 1;
        const int d = c - '0';
        // The check runs before multiplying, so a number past the int64 maximum returns 1 instead
        // of wrapping.
        if (value > (kMax - d) / 10) return 1;
        value = value * 10 + d;
    }
    // "0" and "000" also give 1.
    return value >= 1 ? value : 1;
}

} // namespace corvala::shell
