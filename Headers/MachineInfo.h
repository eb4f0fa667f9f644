// What the effect knows of the machine it renders on: the GPU and system it names in the effect panel and the
// log, the GPU framework in use, whether a GPU device is active, and the CPU-only notice texts. One instance per
// module, shared by render threads (which write it) and drawing (which reads it): every text and flag can be
// read and written from any thread at any time.
#pragma once

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "LogsController.h"

#if QV_TARGET_WINDOWS
#include <regex>

#include "Win32.h"
#include "d3d9.h"
#else
#include <vector>

#include "CoreFoundation.h"
#include "IOKitLib.h"
#include "ProcessInfo.h"
#endif

namespace Machine {

// A text that several threads share: reads copy it out, writes replace it, each under the text's own lock.
class SharedText {
public:
    SharedText() = default;
    SharedText(const SharedText&) = delete;
    SharedText& operator=(const SharedText&) = delete;

    std::string get() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return text_;
    }
    void set(std::string text) {
        std::lock_guard<std::mutex> lock(mutex_);
        text_ = std::move(text);
    }

private:
    mutable std::mutex mutex_;
    std::string text_;
};

class SystemInfo {
public:
    SharedText deviceName;      // the GPU's model; empty until queried, and again after a CPU-only notice
    SharedText gpuApi;          // the GPU framework in use
    SharedText osVersion;
    SharedText cpuOnlyWarning;  // the CPU-only notice, shown until the next GPU render
    SharedText cpuOnlyHint;
};

class SkeletonInfo {
public:
    // The module's instance, created by the first caller on any thread.
    static SkeletonInfo& getInstance() {
        std::call_once(created, [] { instance = createInstance(); });
        return *instance;
    }
    static std::unique_ptr<SkeletonInfo> createInstance() { return std::unique_ptr<SkeletonInfo>(new SkeletonInfo()); }

    const std::unique_ptr<SystemInfo> info;
    std::atomic<bool> gpuInactive;     // no GPU device set up since creation or since the last kernel disposal
    std::atomic<bool> cpuNoticeArmed;  // a CPU render has run while no GPU device was active
    // The device was looked up since creation or since the last CPU-only notice, whether or not that found a name.
    std::atomic<bool> deviceLookedUp;
    // Held across an update that reads and writes several of the fields together (the CPU-only notice, the
    // lookup of the device), so that concurrent renders make it once and whole.
    std::mutex updateMutex;

private:
    SkeletonInfo()
        : info(std::make_unique<SystemInfo>()), gpuInactive(true), cpuNoticeArmed(false), deviceLookedUp(false) {}

    static inline std::unique_ptr<SkeletonInfo> instance;
    static inline std::once_flag created;
};

#if QV_TARGET_WINDOWS

// The short form of an adapter's marketing name ("NVIDIA GeForce RTX 3080 Ti" gives "RTX 3080"): the last brand
// word followed by digits, with the letters right after the digits. A name without one is kept whole.
static inline std::string ShortenGPUName(const std::string& description) {
    const std::regex pattern(R"(.*(GeForce|Quadro|Radeon|RX|GTX|RTX|Navi)\s*([0-9]+)([A-Za-z]*)\s*.*)");
    std::smatch match;
    if (!std::regex_search(description, match, pattern)) return description;
    return match[1].str() + " " + match[2].str() + match[3].str();
}

// Names the default adapter and the Windows version in `system` and in the log.
static inline void GetDeviceInfo(SystemInfo* system) {
    if (IDirect3D9* direct3D = Direct3DCreate9(D3D_SDK_VERSION)) {
        D3DADAPTER_IDENTIFIER9 adapter{};
        if (SUCCEEDED(direct3D->GetAdapterIdentifier(D3DADAPTER_DEFAULT, 0, &adapter))) {
            QV_LOG("GPU DeviceName: " << adapter.DeviceName);
            QV_LOG("GPU Driver: " << adapter.Driver);
            QV_LOG("GPU Description: " << adapter.Description);
            system->deviceName.set(ShortenGPUName(adapter.Description));
        }
        direct3D->Release();
    }

    OSVERSIONINFOEXA version{};
    version.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXA);
    static_assert(sizeof(OSVERSIONINFOEXA) == 156, "the extended version record");
    GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&version));  // a failure leaves 0.0
    system->osVersion.set(std::to_string(version.dwMajorVersion) + "." + std::to_string(version.dwMinorVersion));

    QV_LOG("GPU: " << system->deviceName.get() << ", OS: " << system->osVersion.get());
}

#else

static inline std::string CFStringText(CFStringRef string) {
    const CFIndex size = CFStringGetMaximumSizeForEncoding(CFStringGetLength(string), kCFStringEncodingUTF8) + 1;
    std::vector<char> text(size_t(size), '\0');
    if (!CFStringGetCString(string, text.data(), size, kCFStringEncodingUTF8)) return "";
    return text.data();
}

// Names the accelerator and the macOS version in `system` and in the log. With several accelerators the last
// one names the device.
static inline void GetDeviceInfo(SystemInfo* system) {
    NSProcessInfo* process = NSProcessInfo::processInfo();
    const NSOperatingSystemVersion version = process->operatingSystemVersion();
    char versionText[64];
    std::snprintf(versionText, sizeof(versionText), "%ld.%ld.%ld", version.majorVersion, version.minorVersion,
                  version.patchVersion);
    system->osVersion.set(versionText);
    QV_LOG("Current macOS version: " << versionText);

    if (!process->isOperatingSystemAtLeastVersion(NSOperatingSystemVersion{12, 0, 0})) {
        system->osVersion.set("< 12.0");
        system->deviceName.set("Unknown");
    } else {
        io_iterator_t services = IO_OBJECT_NULL;
        const kern_return_t searched =
            IOServiceGetMatchingServices(kIOMainPortDefault, IOServiceMatching("IOAccelerator"), &services);
        if (searched != KERN_SUCCESS) {
            QV_LOG_ERROR("Failed to retrieve accelerator services: " << searched);
        } else {
            for (io_service_t service = IOIteratorNext(services); service != IO_OBJECT_NULL;
                 service = IOIteratorNext(services)) {
                CFMutableDictionaryRef properties = nullptr;
                const kern_return_t read =
                    IORegistryEntryCreateCFProperties(service, &properties, kCFAllocatorDefault, kNilOptions);
                if (read != KERN_SUCCESS) {
                    QV_LOG_ERROR("Failed to retrieve accelerator properties: " << read);
                    IOObjectRelease(service);
                    IOObjectRelease(services);
                    return;
                }
                if (properties && CFDictionaryContainsKey(properties, CFSTR("model"))) {
                    const auto model = static_cast<CFStringRef>(CFDictionaryGetValue(properties, CFSTR("model")));
                    system->deviceName.set(CFStringText(model));
                } else {
                    QV_LOG_ERROR("Failed to retrieve device name");
                    if (properties) {
                        CFStringRef description = CFCopyDescription(properties);
                        QV_LOG("Properties Dict: " << CFStringText(description));
                        CFRelease(description);
                    } else {
                        QV_LOG_ERROR("There's no properties :(");
                    }
                    system->deviceName.set("Intel");
                }
                if (properties) CFRelease(properties);
                IOObjectRelease(service);
            }
            IOObjectRelease(services);
        }
    }

    QV_LOG("GPU: " << system->deviceName.get() << ", OS: " << system->osVersion.get());
}

#endif

}  // namespace Machine
