#include "ProcessInfo.h"

#include <mutex>
#include <optional>

#include "MacStandIn.h"
#include "MacStandInDefaults.h"
#include "ThisMachine.h"

namespace {
std::mutex versionMutex;
std::optional<NSOperatingSystemVersion> configuredVersion;  // none: the running system's release
}  // namespace

namespace qvmac {
void describeThisMachinesSystemVersion() {
    std::lock_guard<std::mutex> lock(versionMutex);
    configuredVersion.reset();
}
}  // namespace qvmac

extern "C" void qvMacSetOperatingSystemVersion(long major, long minor, long patch) {
    std::lock_guard<std::mutex> lock(versionMutex);
    configuredVersion = NSOperatingSystemVersion{major, minor, patch};
}

NSProcessInfo* NSProcessInfo::processInfo() {
    static NSProcessInfo info;
    return &info;
}

NSOperatingSystemVersion NSProcessInfo::operatingSystemVersion() const {
    {
        std::lock_guard<std::mutex> lock(versionMutex);
        if (configuredVersion) return *configuredVersion;
    }
    const thismachine::ReleaseNumbers running = thismachine::systemRelease();
    return NSOperatingSystemVersion{running.major, running.minor, running.patch};
}

bool NSProcessInfo::isOperatingSystemAtLeastVersion(NSOperatingSystemVersion wanted) const {
    const NSOperatingSystemVersion version = operatingSystemVersion();
    if (version.majorVersion != wanted.majorVersion) return version.majorVersion > wanted.majorVersion;
    if (version.minorVersion != wanted.minorVersion) return version.minorVersion > wanted.minorVersion;
    return version.patchVersion >= wanted.patchVersion;
}
