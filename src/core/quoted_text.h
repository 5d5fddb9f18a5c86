#pragma once
// Texts in the program's small text files: "…" with \" and \\ inside, and
// every control character escaped (\t, \n, \r, or \xHH), so that whatever is
// written reads back the same on one line. Bytes from 0x80 up go as they are.
// And the one rule for showing text that came from a file: printable only,
// shortened.
//
// Threads: any (pure functions).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace corvala {

std::string quotedText(std::string_view text);

// A quoted text, or a bare word when `bareAllowed` (a bare word holds no
// control character and no quote).
std::optional<std::string> readQuoted(std::string_view text, bool bareAllowed = true);

// Splits off the first quoted text at the start of `text` (after blanks),
// leaving the rest in `text`; nullopt when there is none or an escape is not
// one quotedText writes.
std::optional<std::string> takeQuoted(std::string_view& text);

// `text` without a UTF-8 byte-order mark at its start.
std::string_view withoutByteOrderMark(std::string_view text);

// How many characters UTF-8 text holds (a byte that does not continue a
// character counts as one).
std::size_t characterCount(std::string_view text);

// Text from a file as it may be shown or logged: valid UTF-8 with control
// characters written \t, \n, \r or \xHH and every byte that is not UTF-8
// written \xHH; cut and ended with "…" where it would show more than
// maxCharacters (an escape shows as the characters it is written with).
std::string printableText(std::string_view text, std::size_t maxCharacters = 80);

} // namespace corvala
