/*
 * Answers GetModuleHandleExA by finding the module from an address inside it or from its name.
 * Unless the flags ask to keep the count, it takes an extra loader reference with dlopen and never
 * drops it. References added are counted per module base and can be read through
 * qvWin32ModuleReferencesAdded.
 */
#include "ModuleImage.h"
#include "Win32StandIn.h"

#include <dlfcn.h>
#include <map>
#include <mutex>

namespace {
std::mutex referencesMutex;
std::map<HMODULE, long> referencesAdded;

// Adds one reference to a loaded shared module, as a Windows module handle that is not given back does.
bool addReference(const qvwin32::ModuleImage& image) {
    if (image.path.empty()) return true;  // the main program is never unloaded
    // RTLD_NOLOAD only takes a reference on a module that is already loaded, and fails rather than
    // loading one.
    if (!dlopen(image.path.c_str(), RTLD_NOW | RTLD_NOLOAD)) return false;
    std::lock_guard<std::mutex> lock(referencesMutex);
    ++referencesAdded[image.base];
    return true;
}
}  // namespace

extern "C" long qvWin32ModuleReferencesAdded(HMODULE module) {
    std::lock_guard<std::mutex> lock(referencesMutex);
    auto found = referencesAdded.find(module);
    return found == referencesAdded.end() ? 0 : found->second;
}

extern "C" BOOL GetModuleHandleExA(DWORD dwFlags, LPCSTR lpModuleName, HMODULE* phModule) {
    if (!phModule) return 0;
    *phModule = nullptr;
    qvwin32::ModuleImage image;
    if (dwFlags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) {
        Dl_info info{};
        // dladdr gives the base of the module that holds the address, which is then looked up by
        // base.
        if (!dladdr(lpModuleName, &info) || !qvwin32::findModuleByBase(info.dli_fbase, image)) return 0;
    } else if (!lpModuleName || !qvwin32::findModuleByName(lpModuleName, image)) {
        return 0;
    }
    const DWORD keepCount = GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT | GET_MODULE_HANDLE_EX_FLAG_PIN;
    if (!(dwFlags & keepCount) && !addReference(image)) return 0;
    *phModule = image.base;
    return 1;
}
