/*
 * Writes and reads the one-line quoted form used in text files, and prepares file text for
 * showing. quotedText escapes quotes, backslashes and control bytes. takeQuoted undoes exactly
 * those escapes, and readQuoted applies it to a whole field or accepts a bare word. printableText
 * walks the UTF-8 with utf8Length, escapes controls and invalid bytes, and counts each escape at
 * its written width.
 */
#include "core/quoted_text.h"

#include <algorithm>

namespace corvala {

namespace {

// Only C0 bytes and DEL count here; bytes from 0x80 up pass through quotedText unchanged.
bool isControl(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

// "\t", "\n", "\r" or "\xHH".
std::string escaped(unsigned char c) {
    switch (c) {
    case '\t':
        return "\\t";
    case '\n':
        return "\\n";
    case '\r':
        return "\\r";
    default: {
        static constexpr char kHex[] = "0123456789abcdef";
        // The escape is two lowercase hex digits, high nibble first, so byte 0x1B gives \x1b.
        return {'\\', 'x', kHex[c >> 4], kHex[c & 0xF]};
    }
    }
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The length of the valid UTF-8 character at the start of `s` (1..4), or 0
// when it is not one (a stray byte, an overlong form, a surrogate, past
// U+10FFFF or cut short).
std::size_t utf8Length(std::string_view s) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = b(0);
    if (lead < 0x80) return 1;
    std::size_t n = 0;
    // The second byte's bounds refuse overlong forms (after E0 and F0), surrogates (after ED) and
    // code points past U+10FFFF (after F4).
    unsigned char low = 0x80, high = 0xBF; // the second byte's range
    if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // A short input or an out-of-range second byte makes the lead byte invalid, and printableText
    // then escapes only that one byte.
    if (s.size() < n || b(1) < low || b(1) > high) return 0;
    for (std::size_t i = 2; i < n; ++i)
        if (b(i) < 0x80 || b(i) > 0xBF) return 0;
    return n;
}

} // namespace

std::string quotedText(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (isControl(static_cast<unsigned char>(c))) {
            out += escaped(static_cast<unsigned char>(c));
            continue;
        }
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + '"';
}

std::optional<std::string> takeQuoted(std::string_view& text) {
    const auto start = text.find_first_not_of(" \t");
    // Blanks before the opening quote are skipped; text without a quote yields nothing.
    if (start == std::string_view::npos || text[start] != '"') return std::nullopt;
    std::string out;
    for (size_t i = start + 1; i < text.size(); ++i) {
        char c = text[i];
        if (c == '"') {
            // Only success consumes input, so on every failure `text` is left as it was.
            text.remove_prefix(i + 1);
            return out;
        }
        // A raw control character is never written: the line is not ours.
        if (isControl(static_cast<unsigned char>(c))) return std::nullopt;
        if (c == '\\') {
            if (++i == text.size()) return std::nullopt;
            switch (text[i]) {
            case '"':
            case '\\':
                c = text[i];
                break;
            case 't':
                c = '\t';
                break;
            case 'n':
                c = '\n';
                break;
            case 'r':
                c = '\r';
                break;
            case 'x': {
                // An \x escape needs two more characters inside the text.
                if (i + 2 >= text.size()) return std::nullopt;
                const int high = hexDigit(text[i + 1]), low = hexDigit(text[i + 2]);
                if (high < 0 || low < 0) return std::nullopt;
                c = static_cast<char>(high * 16 + low);
                i += 2;
                break;
            }
            default:
                return std::nullopt;
            }
        }
        out += c;
    }
    return std::nullopt;
}

std::optional<std::string> readQuoted(std::string_view text, bool bareAllowed) {
    if (!text.empty() && text.front() == '"') {
        auto out = takeQuoted(text);
        // Anything after the closing quote, even a blank, makes the field invalid.
        if (!out || !text.empty()) return std::nullopt;
        return out;
    }
    // A bare word may hold no quote anywhere, so it cannot be mistaken for a quoted one. Empty
    // text passes as an empty bare word.
    if (!bareAllowed || text.find('"') != std::string_view::npos) return std::nullopt;
    for (const char c : text)
        if (isControl(static_cast<unsigned char>(c))) return std::nullopt;
    return std::string(text);
}

std::string_view withoutByteOrderMark(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    return text;
}

std::size_t characterCount(std::string_view text) {
    std::size_t n = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

std::string printableText(std::string_view text, std::size_t maxCharacters) {
    std::string out;
    std::size_t characters = 0; // as shown: an escape counts all of its own
    while (!text.empty()) {
        const std::size_t n = utf8Length(text);
        const auto lead = static_cast<unsigned char>(text[0]);
        // C1 controls (U+0080..U+009F) are control characters too.
        const bool c1 = n == 2 && lead == 0xC2 && static_cast<unsigned char>(text[1]) < 0xA0;
        std::string_view piece = text.substr(0, n);
        std::string escape;
        if (n == 0 || isControl(lead) || c1) {
            escape = escaped(c1 ? static_cast<unsigned char>(text[1]) : lead);
            piece = escape;
        }
        // A shown character has width 1 and an escape the width of its text. With a limit of 3,
        // "ab" followed by byte 0x01 stops after "ab", because 2 + 4 > 3.
        const std::size_t width = escape.empty() ? 1 : escape.size();
        if (characters + width > maxCharacters) return out + "…";
        out += piece;
        characters += width;
        // A C1 control consumes both of its bytes but is escaped as its second, so C2 85 shows as
        // \x85. An invalid byte (n is 0) advances by one.
        text.remove_prefix(c1 ? 2 : std::max<std::size_t>(n, 1));
    }
    return out;
}

} // namespace corvala
