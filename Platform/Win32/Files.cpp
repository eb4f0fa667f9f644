/*
 * Answers GetTempPathA with TMPDIR, or with /tmp/ when TMPDIR is unset or empty, always ending in
 * '/'. qvWin32FailGetTempPath forces a 0 return.
 */
#include "Win32StandIn.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
std::atomic<bool> tempPathFails{false};

// The user's temporary folder, ending in the path separator.
std::string temporaryFolder() {
    const char* tmpdir = std::getenv("TMPDIR");
    std::string folder = (tmpdir && *tmpdir) ? tmpdir : "/tmp/";
    if (folder.back() != '/') folder += '/';
    return folder;
}
}  // namespace

extern "C" void qvWin32FailGetTempPath(BOOL fail) { tempPathFails = fail != 0; }

extern "C" DWORD GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer) {
    if (tempPathFails) return 0;
    const std::string folder = temporaryFolder();
    const DWORD length = static_cast<DWORD>(folder.size());
    // With /tmp/ (5 characters), a 5-unit buffer gets 6 back and stays untouched, while a 6-unit
    // buffer gets the text and 5.
    if (!lpBuffer || nBufferLength < length + 1) return length + 1;  // the size needed, terminator included
    std::memcpy(lpBuffer, folder.c_str(), length + 1);
    return length;
}
