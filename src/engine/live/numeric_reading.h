#pragma once
#include <string_view>

namespace corvala::live {

// Turns an offset box's text into a number: blanks, tabs and line feeds are
// skipped anywhere; "&H"/"&O" read hexadecimal/octal digits; otherwise the
// longest leading decimal number (sign, digits, period, E or D exponent).
// No digit read gives 0; a value too large for a double gives +-infinity,
// which the caller's range check rejects.
double NumericReading(std::string_view text);

} // namespace corvala::live
