/*
 * Answers GetVersionExA with the version a caller set through qvWin32SetVersion, or else with the
 * running kernel's release numbers as major, minor and build: release 6.18.44 reports 6.18, build
 * 44. qvWin32FailGetVersion makes the call fail. qvWin32DescribeThisMachine clears the settings
 * here and the adapter settings used by Direct3DCreate9.
 */
#include <cstring>
#include <mutex>
#include <optional>

#include "ThisMachine.h"
#include "Win32StandIn.h"
#include "Win32StandInDefaults.h"

namespace {

struct Version {
    DWORD major, minor, build;
};

std::mutex mutex;
std::optional<Version> configured;  // none: the running system's release numbers
bool fails = false;

Version reportedVersion() {
    std::lock_guard<std::mutex> lock(mutex);
    // With nothing configured, the release is read again on every call.
    if (configured) return *configured;
    const thismachine::ReleaseNumbers running = thismachine::systemRelease();
    return Version{DWORD(running.major), DWORD(running.minor), DWORD(running.patch)};
}

}  // namespace

namespace qvwin32 {
void describeThisMachinesVersion() {
    std::lock_guard<std::mutex> lock(mutex);
    configured.reset();
    fails = false;
}
}  // namespace qvwin32

extern "C" void qvWin32DescribeThisMachine(void) {
    qvwin32::describeThisMachinesVersion();
    qvwin32::describeThisMachinesAdapter();
}

extern "C" void qvWin32SetVersion(DWORD major, DWORD minor, DWORD build) {
    std::lock_guard<std::mutex> lock(mutex);
    configured = Version{major, minor, build};
}

extern "C" void qvWin32FailGetVersion(BOOL fail) {
    std::lock_guard<std::mutex> lock(mutex);
    fails = fail != 0;
}

extern "C" BOOL GetVersionExA(LPOSVERSIONINFOA info) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (fails) return 0;
    }
    if (!info) return 0;
    const DWORD size = info->dwOSVersionInfoSize;
    // Only the two known record sizes are accepted. The extended fields are written only when the
    // size says the record is the extended one.
    if (size != sizeof(OSVERSIONINFOA) && size != sizeof(OSVERSIONINFOEXA)) return 0;
    const Version version = reportedVersion();
    info->dwMajorVersion = version.major;
    info->dwMinorVersion = version.minor;
    info->dwBuildNumber = version.build;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    // The service-pack text is always empty.
    std::memset(info->szCSDVersion, 0, sizeof(info->szCSDVersion));
    if (size == sizeof(OSVERSIONINFOEXA)) {
        OSVERSIONINFOEXA* extended = reinterpret_cast<OSVERSIONINFOEXA*>(info);
        extended->wServicePackMajor = extended->wServicePackMinor = extended->wSuiteMask = 0;
        extended->wProductType = 1;  // a workstation
        extended->wReserved = 0;
    }
    return 1;
}
