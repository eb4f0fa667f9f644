/*
 * Splits an output name at its one printf-style field into text before and text after, and records
 * whether the number is zero-padded and its width. name() prints the frame number between the two
 * parts; a name with no field is returned unchanged for every frame.
 */
#include "FramePattern.h"

#include <cctype>
#include <cstdio>

#include "Arguments.h"
#include "ShownText.h"

namespace cli {

FramePattern::FramePattern(const std::string& pattern, const std::string& option) {
    // Characters go into before_ until the field is found, then into after_.
    std::string* part = &before_;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') {
            *part += pattern[i];
            continue;
        }
        if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
            *part += '%';
            ++i;
            continue;
        }
        size_t j = i + 1;
        const bool zero = j < pattern.size() && pattern[j] == '0';
        if (zero) ++j;
        int width = 0;
        // Stops once width reaches 100, so a long run of digits cannot overflow it; anything above
        // 32 is refused just below.
        while (j < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[j])) && width < 100) {
            width = width * 10 + (pattern[j++] - '0');
        }
        // A second field, a field not ending in 'd', or a width over 32 is refused; a width of at
        // most 32 always fits in digits.
        if (j >= pattern.size() || pattern[j] != 'd' || numbered_ || width > 32) {
            throw UsageError(option + " may hold one frame-number field (%d, %4d or %04d) and no other '%': " +
                             host::quoted(pattern));
        }
        numbered_ = true;
        zeroPadded_ = zero;
        width_ = width;
        part = &after_;
        i = j;
    }
}

std::string FramePattern::name(long frame) const {
    if (!numbered_) return before_;
    char digits[48];
    // "%04d" with frame 7 gives "0007"; a number wider than the width is not cut, so frame 12345
    // gives "12345".
    std::snprintf(digits, sizeof(digits), zeroPadded_ ? "%0*ld" : "%*ld", width_, frame);
    return before_ + digits + after_;
}

}  // namespace cli
