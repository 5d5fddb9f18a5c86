#include "core/quoted_text.h"

#include <algorithm>

namespace corvala {

namespace {
bool hasControlCharacter(const std::string& s) {
    return std::any_of(s.begin(), s.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}
} // namespace

std::string quotedText(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + '"';
}

std::optional<std::string> takeQuoted(std::string_view& text) {
    const auto start = text.find_first_not_of(" \t");
    if (start == std::string_view::npos || text[start] != '"') return std::nullopt;
    std::string out;
    for (size_t i = start + 1; i < text.size(); ++i) {
        char c = text[i];
        if (c == '"') {
            if (hasControlCharacter(out)) return std::nullopt;
            text.remove_prefix(i + 1);
            return out;
        }
        if (c == '\\') {
            if (++i == text.size() || (text[i] != '"' && text[i] != '\\')) return std::nullopt;
            c = text[i];
        }
        out += c;
    }
    return std::nullopt;
}

std::optional<std::string> readQuoted(std::string_view text, bool bareAllowed) {
    if (!text.empty() && text.front() == '"') {
        auto out = takeQuoted(text);
        if (!out || !text.empty()) return std::nullopt;
        return out;
    }
    if (!bareAllowed || text.find('"') != std::string_view::npos) return std::nullopt;
    std::string out(text);
    if (hasControlCharacter(out)) return std::nullopt;
    return out;
}

} // namespace corvala
