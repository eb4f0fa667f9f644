// Numbers on the command line, read one way for every option and control value.
#pragma once

#include <optional>
#include <string>

namespace cli {

// The number `text` writes in decimal: an optional sign, digits with an optional decimal point and an optional
// exponent ("24", "-0.5", "+.5", "1e3"), and nothing else: no spaces, no hexadecimal, no "inf" or "nan". A number too
// large for a double is infinite, and so outside every option's range. nullopt for any other text.
std::optional<double> readNumber(const std::string& text);

// Whether a number read has no fractional part; an infinite one has none, and is refused by the option's range.
bool isWhole(double value);

}  // namespace cli
