// The I/O registry calls the macOS form of the effect makes to find its GPU: services matched by class, their
// property dictionaries, and the release of every object the registry hands out.
#pragma once

#include <cstdint>

#include "CoreFoundation.h"

typedef int kern_return_t;
typedef uint32_t mach_port_t;
typedef mach_port_t io_object_t;
typedef io_object_t io_iterator_t;
typedef io_object_t io_service_t;
typedef io_object_t io_registry_entry_t;
typedef uint32_t IOOptionBits;

constexpr kern_return_t KERN_SUCCESS = 0;
constexpr kern_return_t KERN_INVALID_ARGUMENT = 4;
constexpr kern_return_t kIOReturnSuccess = 0;
constexpr kern_return_t kIOReturnError = kern_return_t(0xe00002bc);
constexpr kern_return_t kIOReturnNoMemory = kern_return_t(0xe00002bd);
constexpr kern_return_t kIOReturnNotPrivileged = kern_return_t(0xe00002c1);
constexpr kern_return_t kIOReturnBadArgument = kern_return_t(0xe00002c2);
constexpr kern_return_t kIOReturnNotFound = kern_return_t(0xe00002f0);
constexpr mach_port_t kIOMainPortDefault = 0;
constexpr IOOptionBits kNilOptions = 0;
constexpr io_object_t IO_OBJECT_NULL = 0;

extern "C" {
// A new matching dictionary for services of the class `name`.
CFMutableDictionaryRef IOServiceMatching(const char* name);
// The services that match; consumes one reference of `matching`, also on failure. The iterator is the caller's.
kern_return_t IOServiceGetMatchingServices(mach_port_t mainPort, CFDictionaryRef matching, io_iterator_t* existing);
// The next service (the caller's, to release), or IO_OBJECT_NULL after the last one.
io_object_t IOIteratorNext(io_iterator_t iterator);
// The entry's properties as a new dictionary (the caller's, to release).
kern_return_t IORegistryEntryCreateCFProperties(io_registry_entry_t entry, CFMutableDictionaryRef* properties,
                                                CFAllocatorRef allocator, IOOptionBits options);
kern_return_t IOObjectRelease(io_object_t object);
}
