#include "NumberText.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace cli {
namespace {

bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// The length of the run of digits at `at`.
size_t digitsAt(const std::string& text, size_t at) {
    size_t end = at;
    while (end < text.size() && isDigit(text[end])) ++end;
    return end - at;
}

bool isDecimal(const std::string& text) {
    size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    const size_t whole = digitsAt(text, at);
    at += whole;
    size_t fraction = 0;
    if (at < text.size() && text[at] == '.') {
        fraction = digitsAt(text, ++at);
        at += fraction;
    }
    if (whole + fraction == 0) return false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
        const size_t exponent = digitsAt(text, at);
        if (exponent == 0) return false;
        at += exponent;
    }
    return at == text.size();
}

}  // namespace

std::optional<double> readNumber(const std::string& text) {
    if (!isDecimal(text)) return std::nullopt;
    // The program keeps the "C" locale, whose decimal point is '.'; past the largest double strtod gives infinity.
    return std::strtod(text.c_str(), nullptr);
}

bool isWhole(double value) { return value == std::floor(value); }

}  // namespace cli
