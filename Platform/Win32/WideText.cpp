/*
 * Copies wide text for wcscpy_s, measuring it before copying, so on any error only dest[0]
 * changes, to a terminator.
 */
#include <cerrno>

#include "Win32.h"

extern "C" errno_t wcscpy_s(WCHAR* dest, size_t destSize, const WCHAR* src) {
    if (!dest || destSize == 0) return EINVAL;
    if (!src) {
        dest[0] = 0;
        return EINVAL;
    }
    size_t length = 0;
    while (src[length] != 0) {
        // Five units need destSize 6 for the terminator; with destSize 5 the count reaches 5 and
        // the call fails.
        if (++length == destSize) {
            dest[0] = 0;
            return ERANGE;
        }
    }
    for (size_t i = 0; i <= length; ++i) dest[i] = src[i];
    return 0;
}
