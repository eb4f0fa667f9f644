// Where each form of the effect keeps its log. The effect's set-up takes the path from here, and so does a host
// that tells its user where the log is: the rule lives in one place.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#if !QV_TARGET_MACOS
#include "Win32.h"
#endif

namespace qvlog {

struct LogLocation {
    std::string folder;  // ends in the path separator
    std::string file;
};

// The log of `bundleIdentifier` in the maker's folder inside `base`, which ends in the path separator.
inline LogLocation logLocationIn(const std::string& base, const std::string& bundleIdentifier,
                                 const std::string& makerFolder) {
    // The system's own separator: a backslash on Windows, matching the temporary path it hands back.
    const std::string folder = base + makerFolder + std::string(1, std::filesystem::path::preferred_separator);
    return {folder, folder + bundleIdentifier + ".log"};
}

#if !QV_TARGET_WINDOWS
// The macOS form's log, in the user's Desktop folder; none without HOME.
inline std::optional<LogLocation> macLogLocation(const std::string& bundleIdentifier, const std::string& makerFolder) {
    const char* home = std::getenv("HOME");
    if (!home) return std::nullopt;
    return logLocationIn(std::string(home) + "/Desktop/", bundleIdentifier, makerFolder);
}
#endif

#if !QV_TARGET_MACOS
// The Windows form's log, in the user's temporary folder; none when the system gives no temporary path that a
// path buffer holds.
inline std::optional<LogLocation> windowsLogLocation(const std::string& bundleIdentifier,
                                                     const std::string& makerFolder) {
    char tempPath[MAX_PATH];
    const DWORD length = GetTempPathA(MAX_PATH, tempPath);
    if (length == 0 || length >= MAX_PATH) return std::nullopt;
    return logLocationIn(std::string(tempPath, length), bundleIdentifier, makerFolder);
}
#endif

}  // namespace qvlog
