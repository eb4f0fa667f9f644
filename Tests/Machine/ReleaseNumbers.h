// The running system's release numbers, as uname gives them ("6.18.44-fc" gives 6, 18, 44).
#pragma once

#include <array>
#include <cstdio>
#include <sys/utsname.h>

inline std::array<long, 3> runningReleaseNumbers() {
    std::array<long, 3> numbers{};
    utsname system{};
    uname(&system);
    std::sscanf(system.release, "%ld.%ld.%ld", &numbers[0], &numbers[1], &numbers[2]);
    return numbers;
}
