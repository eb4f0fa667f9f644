// The I/O registry: accelerator services with their properties, and the registry objects (iterators and
// services) handed out to the caller, each alive until the caller releases it.
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "CFObjects.h"
#include "MacStandIn.h"
#include "MacStandInDefaults.h"
#include "ThisMachine.h"

namespace {

// The class that IOServiceGetMatchingServices compares with the matching dictionary's
// "IOProviderClass". Only a search for exactly this class fills the iterator; any other non-empty
// class gives an iterator that returns nothing.
constexpr const char* kAcceleratorClass = "IOAccelerator";

// One accelerator service. Its properties keep insertion order and are copied into a dictionary by
// IORegistryEntryCreateCFProperties. With hasProperties false, that read succeeds without a
// dictionary. With a propertiesResult other than KERN_SUCCESS, the read fails with that code
// before anything else is checked.
struct Accelerator {
    std::vector<std::pair<std::string, std::string>> properties;
    bool hasProperties = true;
    kern_return_t propertiesResult = KERN_SUCCESS;
};

// What a handed-out handle means. isIterator picks which field counts:
// IORegistryEntryCreateCFProperties refuses iterators, and IOIteratorNext returns nothing for
// services.
struct RegistryObject {
    bool isIterator = false;
    Accelerator service;                 // a service
    std::vector<Accelerator> remaining;  // an iterator: the services it has still to return
};

// Guards every global below. Property reads copy their service out under this lock and build the
// dictionary after releasing it.
std::mutex mutex;
// Once qvMacClearAccelerators or qvMacAddAccelerator has run, this holds a list, even an empty
// one. An empty list then gives no services instead of falling back to this machine's device.
std::optional<std::vector<Accelerator>> configured;  // none: this machine's accelerators
kern_return_t searchResult = KERN_SUCCESS;
// Every iterator and service not yet released, keyed by handle. Its size is what
// qvMacIOObjectsAlive reports.
std::map<io_object_t, RegistryObject> handedOut;
io_object_t lastObject = IO_OBJECT_NULL;
// Counts IOObjectRelease calls on handles not in handedOut, such as a second release of the same
// object.
long releaseMisuses = 0;

// This machine's OpenCL device as one accelerator whose "model" is the device name, or no
// accelerators when no device is found. The default fields let a property read of it succeed.
std::vector<Accelerator> thisMachinesAccelerators() {
    const thismachine::ComputeDevice& device = thismachine::openCLDevice();
    if (!device.found) return {};
    Accelerator accelerator;
    accelerator.properties = {{"IOClass", kAcceleratorClass}, {"model", device.name}};
    return {accelerator};
}

// The caller must hold mutex. The counter is increased before use, so no handle equals
// IO_OBJECT_NULL, which IOIteratorNext returns to mean the end.
io_object_t handOut(RegistryObject object) {
    handedOut.emplace(++lastObject, std::move(object));
    return lastObject;
}

// The caller must hold mutex. Returns null before any list is configured and for a negative or
// out-of-range index, so the setters then do nothing. For example, with two services added, index
// 2 gives null.
Accelerator* configuredAccelerator(int index) {
    if (!configured || index < 0 || size_t(index) >= configured->size()) return nullptr;
    return &(*configured)[size_t(index)];
}

}  // namespace

namespace qvmac {
void describeThisMachinesAccelerators() {
    std::lock_guard<std::mutex> lock(mutex);
    // Resets to this machine's device and clears any search failure; per-service faults are
    // dropped along with the configured list.
    configured.reset();
    searchResult = KERN_SUCCESS;
}
}  // namespace qvmac

extern "C" void qvMacClearAccelerators(void) {
    std::lock_guard<std::mutex> lock(mutex);
    // Replaces any list with an empty one, so indices handed out earlier no longer name a service.
    configured.emplace();
}

extern "C" int qvMacAddAccelerator(void) {
    std::lock_guard<std::mutex> lock(mutex);
    if (!configured) configured.emplace();
    configured->emplace_back();
    // The new service's index for the setters, e.g. 0 for the first service after a clear.
    return int(configured->size()) - 1;
}

extern "C" void qvMacSetAcceleratorProperty(int index, const char* key, const char* value) {
    std::lock_guard<std::mutex> lock(mutex);
    // Keys are appended, so a repeated key is stored twice and both are set, in order, when the
    // dictionary is built.
    if (Accelerator* accelerator = configuredAccelerator(index)) accelerator->properties.emplace_back(key, value);
}

extern "C" void qvMacWithholdAcceleratorProperties(int index) {
    std::lock_guard<std::mutex> lock(mutex);
    if (Accelerator* accelerator = configuredAccelerator(index)) accelerator->hasProperties = false;
}

extern "C" void qvMacFailAcceleratorProperties(int index, kern_return_t result) {
    std::lock_guard<std::mutex> lock(mutex);
    if (Accelerator* accelerator = configuredAccelerator(index)) accelerator->propertiesResult = result;
}

extern "C" void qvMacFailAcceleratorSearch(kern_return_t result) {
    std::lock_guard<std::mutex> lock(mutex);
    searchResult = result;
}

extern "C" long qvMacIOObjectsAlive(void) {
    std::lock_guard<std::mutex> lock(mutex);
    return long(handedOut.size());
}

extern "C" long qvMacIOReleaseMisuses(void) {
    std::lock_guard<std::mutex> lock(mutex);
    return releaseMisuses;
}

extern "C" CFMutableDictionaryRef IOServiceMatching(const char* name) {
    if (!name) return nullptr;
    CFMutableDictionaryRef matching = qvcf::createDictionary();
    qvcf::setValue(matching, "IOProviderClass", name);
    return matching;
}

extern "C" kern_return_t IOServiceGetMatchingServices(mach_port_t, CFDictionaryRef matching, io_iterator_t* existing) {
    // The dictionary is released before any check, so every return path consumes the caller's
    // reference.
    const std::string wantedClass = matching ? qvcf::stringValue(matching, "IOProviderClass") : "";
    if (matching) CFRelease(matching);
    std::lock_guard<std::mutex> lock(mutex);
    // An injected search failure comes before the argument checks, so even a null `existing` gets
    // that code.
    if (searchResult != KERN_SUCCESS) return searchResult;
    if (!existing || wantedClass.empty()) return kIOReturnBadArgument;
    RegistryObject iterator;
    iterator.isIterator = true;
    // The iterator gets its own copy of the list, so later configuration does not change an
    // iterator already handed out.
    if (wantedClass == kAcceleratorClass) iterator.remaining = configured ? *configured : thisMachinesAccelerators();
    *existing = handOut(std::move(iterator));
    return KERN_SUCCESS;
}

extern "C" io_object_t IOIteratorNext(io_iterator_t iterator) {
    std::lock_guard<std::mutex> lock(mutex);
    const auto found = handedOut.find(iterator);
    // An unknown handle, a service or an exhausted iterator all give IO_OBJECT_NULL; the iterator
    // stays alive until it is released.
    if (found == handedOut.end() || !found->second.isIterator || found->second.remaining.empty()) return IO_OBJECT_NULL;
    RegistryObject service;
    // Services come off the front, so they are returned in configured order. Each one is a new
    // handle that must be released apart from the iterator.
    service.service = found->second.remaining.front();
    found->second.remaining.erase(found->second.remaining.begin());
    return handOut(std::move(service));
}

extern "C" kern_return_t IORegistryEntryCreateCFProperties(io_registry_entry_t entry, CFMutableDictionaryRef* properties,
                                                           CFAllocatorRef, IOOptionBits) {
    Accelerator service;
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto found = handedOut.find(entry);
        if (found == handedOut.end() || found->second.isIterator || !properties) return kIOReturnBadArgument;
        service = found->second.service;
    }
    // A failing read returns before *properties is written, so the caller's pointer keeps its old
    // value.
    if (service.propertiesResult != KERN_SUCCESS) return service.propertiesResult;
    *properties = nullptr;
    if (!service.hasProperties) return KERN_SUCCESS;
    *properties = qvcf::createDictionary();
    for (const auto& [key, value] : service.properties) qvcf::setValue(*properties, key, value);
    return KERN_SUCCESS;
}

extern "C" kern_return_t IOObjectRelease(io_object_t object) {
    std::lock_guard<std::mutex> lock(mutex);
    // erase reports how many entries it removed; zero means the handle was never handed out or was
    // already released.
    if (handedOut.erase(object) == 0) {
        ++releaseMisuses;
        return KERN_INVALID_ARGUMENT;
    }
    return KERN_SUCCESS;
}
