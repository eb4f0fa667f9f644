/*
 * Reports the operating system version: the one set by qvMacSetOperatingSystemVersion, or the
 * built-in release until something sets it or until describeTheDefaultSystemVersion resets it.
 * versionMutex guards the setting. isOperatingSystemAtLeastVersion reads it once, through
 * operatingSystemVersion.
 */
#include "ProcessInfo.h"

#include <mutex>
#include <optional>

#include "MacStandIn.h"
#include "MacStandInDefaults.h"

namespace {
// The release the stand-in stands for unless it is told another: macOS Sonoma 14.7.1, one the effect supports.
constexpr NSOperatingSystemVersion kStandInRelease{14, 7, 1};

std::mutex versionMutex;
std::optional<NSOperatingSystemVersion> configuredVersion;  // none: kStandInRelease
}  // namespace

namespace qvmac {
void describeTheDefaultSystemVersion() {
    std::lock_guard<std::mutex> lock(versionMutex);
    configuredVersion.reset();
}
}  // namespace qvmac

extern "C" void qvMacSetOperatingSystemVersion(long major, long minor, long patch) {
    std::lock_guard<std::mutex> lock(versionMutex);
    configuredVersion = NSOperatingSystemVersion{major, minor, patch};
}

NSProcessInfo* NSProcessInfo::processInfo() {
    // A function-local static, built once on first use; every caller gets the same object.
    static NSProcessInfo info;
    return &info;
}

NSOperatingSystemVersion NSProcessInfo::operatingSystemVersion() const {
    std::lock_guard<std::mutex> lock(versionMutex);
    return configuredVersion.value_or(kStandInRelease);
}

bool NSProcessInfo::isOperatingSystemAtLeastVersion(NSOperatingSystemVersion wanted) const {
    const NSOperatingSystemVersion version = operatingSystemVersion();
    // Compares field by field and decides at the first field that differs. For example, 14.7.1
    // against 14.6.9 is decided at the minor version (7 > 6, true) without looking at the patch.
    if (version.majorVersion != wanted.majorVersion) return version.majorVersion > wanted.majorVersion;
    if (version.minorVersion != wanted.minorVersion) return version.minorVersion > wanted.minorVersion;
    return version.patchVersion >= wanted.patchVersion;
}
