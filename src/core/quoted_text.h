#pragma once
// Texts in the program's small text files: "…" with \" and \\ inside.
//
// Threads: any (pure functions).
#include <optional>
#include <string>
#include <string_view>

namespace corvala {

std::string quotedText(std::string_view text);

// A quoted text, or a bare word when `bareAllowed`. Control characters are
// refused: a name or an offset never holds one.
std::optional<std::string> readQuoted(std::string_view text, bool bareAllowed = true);

// Splits off the first quoted text at the start of `text` (after blanks),
// leaving the rest in `text`; nullopt when there is none.
std::optional<std::string> takeQuoted(std::string_view& text);

} // namespace corvala
