/*
 * Answers the Windows resource calls from the blob in a module's note, with overrides a caller can
 * set per module, type id and name id. FindResourceA checks the overrides first and then scans the
 * blob's entries. Its handle is either the address of an override record or that of the matching
 * directory entry. SizeofResource and LoadResource tell the two apart by looking the handle up
 * among the overrides. LockResource returns its argument unless a caller forces it to fail.
 */
#include "ModuleImage.h"
#include "ResourceDirectory.h"
#include "Win32StandIn.h"

#include <atomic>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>

namespace {
std::atomic<bool> lockFails{false};

// Resources changed by qvWin32ReplaceResource / qvWin32RemoveResource; an empty value is a removed resource. The
// handle of a replaced resource is the address of its record here.
struct Replacement {
    const void* data;
    DWORD size;
};
using ResourceKey = std::tuple<HMODULE, WORD, WORD>;
std::mutex changesMutex;
std::map<ResourceKey, std::optional<Replacement>> changes;

const Replacement* replacementOf(HRSRC resource) {
    std::lock_guard<std::mutex> lock(changesMutex);
    for (const auto& [key, change] : changes) {
        // Each override lives in its map node, whose address does not move while the map holds the
        // key, so the handle can be compared by address.
        if (change && reinterpret_cast<const void*>(&*change) == resource) return &*change;
    }
    return nullptr;
}

const unsigned char* bytesOf(const void* p) { return static_cast<const unsigned char*>(p); }

// Whether a key of the directory names the resource that the caller asked for (an id or a string).
bool keyMatches(uint32_t key, LPCSTR wanted, const unsigned char* blob, size_t blobSize) {
    // An id request matches only an id key of the same value, and a string key never matches it.
    if (IS_INTRESOURCE(wanted)) return !(key & qvrsrc::kStringKey) && key == reinterpret_cast<uintptr_t>(wanted);
    if (!(key & qvrsrc::kStringKey)) return false;
    const size_t offset = key & ~qvrsrc::kStringKey;
    // A string offset outside the blob never matches, and strnlen keeps the read inside the blob.
    if (offset >= blobSize) return false;
    const char* stored = reinterpret_cast<const char*>(blob + offset);
    const size_t storedLength = strnlen(stored, blobSize - offset);
    const size_t wantedLength = std::strlen(wanted);
    if (storedLength != wantedLength) return false;
    for (size_t i = 0; i < wantedLength; ++i) {
        // The request is upper-cased one character at a time, so "Shader" matches a stored
        // "SHADER".
        if (std::toupper(static_cast<unsigned char>(wanted[i])) != static_cast<unsigned char>(stored[i])) return false;
    }
    return true;
}
}  // namespace

extern "C" void qvWin32FailLockResource(BOOL fail) { lockFails = fail != 0; }

extern "C" void qvWin32ReplaceResource(HMODULE module, WORD type, WORD name, const void* data, DWORD size) {
    std::lock_guard<std::mutex> lock(changesMutex);
    // Only the pointer is kept, so the data must stay valid while the override is in place.
    changes[{module, type, name}] = Replacement{data, size};
}

extern "C" void qvWin32RemoveResource(HMODULE module, WORD type, WORD name) {
    std::lock_guard<std::mutex> lock(changesMutex);
    // An empty value makes FindResourceA return null for this key without consulting the blob.
    changes[{module, type, name}] = std::nullopt;
}

extern "C" void qvWin32RestoreResources(void) {
    std::lock_guard<std::mutex> lock(changesMutex);
    changes.clear();
}

extern "C" HRSRC FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType) {
    // Overrides are keyed by 16-bit ids only, so a string name or type always goes to the blob.
    if (lpName && lpType && IS_INTRESOURCE(lpName) && IS_INTRESOURCE(lpType)) {
        std::lock_guard<std::mutex> lock(changesMutex);
        const auto changed = changes.find({hModule, static_cast<WORD>(reinterpret_cast<uintptr_t>(lpType)),
                                           static_cast<WORD>(reinterpret_cast<uintptr_t>(lpName))});
        if (changed != changes.end()) {
            return changed->second ? reinterpret_cast<HRSRC>(const_cast<Replacement*>(&*changed->second)) : nullptr;
        }
    }
    qvwin32::ModuleImage image;
    if (!lpName || !lpType || !qvwin32::findModuleByBase(hModule, image) || !image.resources) return nullptr;
    const unsigned char* blob = bytesOf(image.resources);
    if (image.resourcesSize < sizeof(qvrsrc::Header)) return nullptr;
    const auto* header = reinterpret_cast<const qvrsrc::Header*>(blob);
    // A count too large for the blob rejects the whole directory: 10 entries need 8 + 200 bytes,
    // more than a 100-byte blob holds.
    if (header->magic != qvrsrc::kMagic ||
        header->count > (image.resourcesSize - sizeof(qvrsrc::Header)) / sizeof(qvrsrc::Entry)) {
        return nullptr;
    }
    const auto* entries = reinterpret_cast<const qvrsrc::Entry*>(blob + sizeof(qvrsrc::Header));
    for (uint32_t i = 0; i < header->count; ++i) {
        const qvrsrc::Entry& entry = entries[i];
        // An entry whose data would run past the blob's end is skipped, and the search goes on
        // with the next.
        if (entry.offset > image.resourcesSize || entry.size > image.resourcesSize - entry.offset) continue;
        if (keyMatches(entry.type, lpType, blob, image.resourcesSize) &&
            keyMatches(entry.name, lpName, blob, image.resourcesSize)) {
            return reinterpret_cast<HRSRC>(const_cast<qvrsrc::Entry*>(&entry));
        }
    }
    return nullptr;
}

extern "C" DWORD SizeofResource(HMODULE, HRSRC hResInfo) {
    if (const Replacement* replaced = replacementOf(hResInfo)) return replaced->size;
    // A handle that is not an override is read as a directory entry.
    return hResInfo ? reinterpret_cast<const qvrsrc::Entry*>(hResInfo)->size : 0;
}

extern "C" HGLOBAL LoadResource(HMODULE hModule, HRSRC hResInfo) {
    if (const Replacement* replaced = replacementOf(hResInfo)) return const_cast<void*>(replaced->data);
    qvwin32::ModuleImage image;
    if (!hResInfo || !qvwin32::findModuleByBase(hModule, image) || !image.resources) return nullptr;
    const auto* entry = reinterpret_cast<const qvrsrc::Entry*>(hResInfo);
    // The entry's offset counts from the blob's start.
    return const_cast<unsigned char*>(bytesOf(image.resources) + entry->offset);
}

extern "C" void* LockResource(HGLOBAL hResData) { return lockFails ? nullptr : hResData; }
