#include "engine/live/numeric_reading.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <string>

namespace corvala::live {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

double readRadix(const std::string& s, size_t pos, int radix) {
    double value = 0;
    for (; pos < s.size(); ++pos) {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(s[pos])));
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            break;
        if (digit >= radix) break;
        value = value * radix + digit;
    }
    return value;
}

} // namespace

double NumericReading(std::string_view text) {
    std::string s;
    s.reserve(text.size());
    for (char c : text)
        if (!isBlank(c)) s.push_back(c);

    if (s.size() >= 2 && s[0] == '&') {
        const char kind = static_cast<char>(std::toupper(static_cast<unsigned char>(s[1])));
        if (kind == 'H') return readRadix(s, 2, 16);
        if (kind == 'O') return readRadix(s, 2, 8);
    }

    // Collect the longest leading number, without its sign, for from_chars.
    std::string number;
    size_t i = 0;
    auto digits = [&] {
        size_t n = 0;
        for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i, ++n)
            number.push_back(s[i]);
        return n;
    };
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    size_t mantissa = digits();
    if (i < s.size() && s[i] == '.') {
        number.push_back(s[i++]);
        mantissa += digits();
    }
    if (mantissa == 0) return 0;
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
        const size_t mark = i;
        const size_t kept = number.size();
        number.push_back('e');
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) number.push_back(s[i++]);
        if (digits() == 0) { // "1E" or "1E-": the exponent is not part of the number
            number.resize(kept);
            i = mark;
        }
    }
    // from_chars ignores the locale, so the period is always the decimal point.
    double value = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // Too large for a double reads as infinity, too small as zero.
        const bool tiny = number.find("e-") != std::string::npos;
        value = tiny ? 0.0 : HUGE_VAL;
    }
    (void)end;
    return negative ? -value : value;
}

} // namespace corvala::live
