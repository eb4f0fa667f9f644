/*
 * Implements the ANSI suite's two text calls on vsnprintf and snprintf, bounded to one effect
 * message buffer, and registers them.
 */
#include <cstdarg>
#include <cstdio>

#include "Suites.h"

namespace host {

A_long hostSprintf(A_char* buffer, const A_char* format, ...) {
    if (!buffer || !format) return 0;
    va_list args;
    va_start(args, format);
    // This returns vsnprintf's count, which is the full formatted length even when the output was
    // cut to the buffer size.
    const int written = std::vsnprintf(buffer, PF_MAX_EFFECT_MSG_LEN + 1, format, args);
    va_end(args);
    return written;
}

A_char* hostStrcpy(A_char* dest, const A_char* src) {
    if (!dest || !src) return dest;
    std::snprintf(dest, PF_MAX_EFFECT_MSG_LEN + 1, "%s", src);
    return dest;
}

void offerAnsiSuite(SuiteTable& table) {
    static const PF_ANSICallbacksSuite1 suite{hostSprintf, hostStrcpy};
    table.offer(kPFANSISuite, kPFANSISuiteVersion1, &suite);
}

}  // namespace host
