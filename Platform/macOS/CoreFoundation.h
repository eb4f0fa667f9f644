// The CoreFoundation objects the macOS form of the effect handles: reference-counted strings and dictionaries
// with CoreFoundation's names and ownership rules. A function with Create or Copy in its name hands the caller
// one reference, which the caller gives back with CFRelease; a Get function lends what it returns.
#pragma once

#include <cstdint>

typedef const void* CFTypeRef;
typedef const struct QvCFString* CFStringRef;
typedef const struct QvCFDictionary* CFDictionaryRef;
typedef struct QvCFDictionary* CFMutableDictionaryRef;
typedef const struct QvCFAllocator* CFAllocatorRef;
typedef long CFIndex;
typedef uint32_t CFStringEncoding;
typedef unsigned char Boolean;

constexpr CFAllocatorRef kCFAllocatorDefault = nullptr;
constexpr CFStringEncoding kCFStringEncodingASCII = 0x0600;
constexpr CFStringEncoding kCFStringEncodingUTF8 = 0x08000100;
constexpr CFIndex kCFNotFound = -1;

extern "C" {
CFTypeRef CFRetain(CFTypeRef object);
// Gives back one reference; the object is freed with its last one. Releasing NULL is a fault and aborts.
void CFRelease(CFTypeRef object);
CFIndex CFGetRetainCount(CFTypeRef object);
// A new string describing the object: a string's own text, a dictionary as { key = value; ... }.
CFStringRef CFCopyDescription(CFTypeRef object);

CFStringRef CFStringCreateWithCString(CFAllocatorRef allocator, const char* text, CFStringEncoding encoding);
// Length in UTF-16 code units.
CFIndex CFStringGetLength(CFStringRef string);
// The most bytes `length` UTF-16 code units can take in the encoding, without the terminator.
CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding);
// Copies the text, NUL-terminated, when it fits into `bufferSize` bytes in the encoding.
Boolean CFStringGetCString(CFStringRef string, char* buffer, CFIndex bufferSize, CFStringEncoding encoding);

const void* CFDictionaryGetValue(CFDictionaryRef dictionary, const void* key);
Boolean CFDictionaryContainsKey(CFDictionaryRef dictionary, const void* key);

// The string behind CFSTR: one constant string per text, alive for the whole process.
CFStringRef qvCFConstantString(const char* text);
}

#define CFSTR(text) qvCFConstantString("" text "")
