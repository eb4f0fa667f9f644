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
typedef unsigned char UInt8;

struct CFRange {
    CFIndex location;
    CFIndex length;
};
inline CFRange CFRangeMake(CFIndex location, CFIndex length) { return CFRange{location, length}; }

constexpr CFAllocatorRef kCFAllocatorDefault = nullptr;
constexpr CFStringEncoding kCFStringEncodingASCII = 0x0600;
constexpr CFStringEncoding kCFStringEncodingUTF8 = 0x08000100;
// UTF-16 and UTF-32: the unmarked forms are in host byte order.
constexpr CFStringEncoding kCFStringEncodingUnicode = 0x0100;
constexpr CFStringEncoding kCFStringEncodingUTF16 = kCFStringEncodingUnicode;
constexpr CFStringEncoding kCFStringEncodingUTF16BE = 0x10000100;
constexpr CFStringEncoding kCFStringEncodingUTF16LE = 0x14000100;
constexpr CFStringEncoding kCFStringEncodingUTF32 = 0x0c000100;
constexpr CFStringEncoding kCFStringEncodingUTF32BE = 0x18000100;
constexpr CFStringEncoding kCFStringEncodingUTF32LE = 0x1c000100;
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
// A new string from `numBytes` bytes of text in the encoding (ASCII, UTF-8, UTF-16 or UTF-32); NULL when the bytes
// are not valid text in it. With isExternalRepresentation an unmarked UTF-16 or UTF-32 text may begin with a
// byte-order mark, which then gives its byte order.
CFStringRef CFStringCreateWithBytes(CFAllocatorRef allocator, const UInt8* bytes, CFIndex numBytes,
                                    CFStringEncoding encoding, Boolean isExternalRepresentation);
// Converts the characters (UTF-16 units) of `range` into the encoding, as many whole characters as fit into
// `maxBufLen` bytes of `buffer`; with a null buffer it only measures. A character the encoding cannot hold
// becomes `lossByte`, or ends the conversion when that is 0. isExternalRepresentation puts a byte-order mark
// before unmarked UTF-16 or UTF-32. Returns the number of characters converted, and in `usedBufLen` (when given)
// the bytes they take. A range outside the string converts nothing.
CFIndex CFStringGetBytes(CFStringRef string, CFRange range, CFStringEncoding encoding, UInt8 lossByte,
                         Boolean isExternalRepresentation, UInt8* buffer, CFIndex maxBufLen, CFIndex* usedBufLen);

const void* CFDictionaryGetValue(CFDictionaryRef dictionary, const void* key);
Boolean CFDictionaryContainsKey(CFDictionaryRef dictionary, const void* key);

// The string behind CFSTR: one constant string per text, alive for the whole process.
CFStringRef qvCFConstantString(const char* text);
}

#define CFSTR(text) qvCFConstantString("" text "")
