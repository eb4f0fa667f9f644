/*
 * Backs the CoreFoundation references with heap objects: each string or dictionary pointer is a
 * QvCFObject with an atomic reference count that CFRetain and CFRelease adjust, freeing the object
 * at zero unless it is a CFSTR constant. Strings keep their text as UTF-8, and their length is
 * counted from it in UTF-16 units. Dictionaries hold retained key and value pairs in insertion
 * order. They are filled through qvcf::setValue and searched by comparing key text. A process-wide
 * counter tracks non-constant objects, so objectsAlive can show what has not been released.
 */
#include "CFObjects.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

// Every reference handed out points at one of these; describe lets CFCopyDescription and
// dictionary descriptions work without knowing the concrete type.
struct QvCFObject {
    explicit QvCFObject(bool constant);
    virtual ~QvCFObject();
    virtual std::string describe() const = 0;

    // Starts at 1, the reference the creating call hands over. It is mutable and atomic so
    // CFRetain and CFRelease can change it through const pointers from several threads.
    mutable std::atomic<CFIndex> references{1};
    const bool constant;  // CFSTR strings are never freed
};

struct QvCFString final : QvCFObject {
    QvCFString(std::string text, bool constant) : QvCFObject(constant), utf8(std::move(text)) {}
    std::string describe() const override { return utf8; }
    const std::string utf8;
};

struct QvCFDictionary final : QvCFObject {
    QvCFDictionary() : QvCFObject(false) {}
    ~QvCFDictionary() override;
    std::string describe() const override;
    std::vector<std::pair<CFStringRef, CFTypeRef>> entries;  // retained keys and values
};

namespace {

// Number of non-constant objects constructed and not yet destroyed, raised in the QvCFObject
// constructor and lowered in its destructor.
std::atomic<long> alive{0};

const QvCFObject* object(CFTypeRef ref) { return static_cast<const QvCFObject*>(ref); }

// The string behind a key, or null when the key is not a string.
const QvCFString* asString(const void* ref) { return dynamic_cast<const QvCFString*>(object(ref)); }

// A text as a property list writes it: bare when it is a plain word, quoted otherwise.
std::string quoted(const std::string& text) {
    // Plain means non-empty and made only of letters, digits and _$:./. For example, a.b stays
    // bare, while a b is written in double quotes with each quote or backslash inside escaped.
    const bool plain = !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) {
        return std::isalnum(c) || std::strchr("_$:./", c);
    });
    if (plain) return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

bool fitsEncoding(const std::string& text, CFStringEncoding encoding) {
    // The text is stored as UTF-8, so UTF-8 always fits. ASCII needs every byte below 0x80, and
    // any other encoding is refused, so the C-string calls fail for it.
    if (encoding == kCFStringEncodingUTF8) return true;
    if (encoding == kCFStringEncodingASCII) {
        return std::all_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x80; });
    }
    return false;
}

}  // namespace

QvCFObject::QvCFObject(bool isConstant) : constant(isConstant) {
    if (!constant) ++alive;
}
QvCFObject::~QvCFObject() {
    if (!constant) --alive;
}

// Drops the reference the dictionary took for each key and value when setValue stored it.
QvCFDictionary::~QvCFDictionary() {
    for (auto& [key, value] : entries) {
        CFRelease(key);
        CFRelease(value);
    }
}

std::string QvCFDictionary::describe() const {
    std::vector<std::pair<std::string, std::string>> lines;
    // Keys are quoted before sorting and values after it, so entries come out ordered by their
    // written key text, e.g. { a = 1; b = 2; }, whatever order they were set in.
    for (const auto& [key, value] : entries) lines.emplace_back(quoted(object(key)->describe()), object(value)->describe());
    std::sort(lines.begin(), lines.end());
    std::string text = "{";
    for (const auto& [key, value] : lines) text += " " + key + " = " + quoted(value) + ";";
    return text + " }";
}

extern "C" CFTypeRef CFRetain(CFTypeRef ref) {
    if (ref) ++object(ref)->references;
    return ref;
}

extern "C" void CFRelease(CFTypeRef ref) {
    if (!ref) {
        std::fputs("CFRelease called with NULL\n", stderr);
        std::abort();
    }
    const QvCFObject* target = object(ref);
    // The destructor is virtual, so deleting a dictionary here also releases its entries. A
    // constant's count still drops, but the object stays, since qvCFConstantString's map owns it.
    if (--target->references == 0 && !target->constant) delete target;
}

extern "C" CFIndex CFGetRetainCount(CFTypeRef ref) { return ref ? object(ref)->references.load() : 0; }

extern "C" CFStringRef CFCopyDescription(CFTypeRef ref) {
    return ref ? new QvCFString(object(ref)->describe(), false) : nullptr;
}

extern "C" CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char* text, CFStringEncoding encoding) {
    if (!text || !fitsEncoding(text, encoding)) return nullptr;
    return new QvCFString(text, false);
}

extern "C" CFIndex CFStringGetLength(CFStringRef string) {
    if (!string) return 0;
    CFIndex units = 0;
    for (unsigned char c : string->utf8) {
        // Counts every byte that is not a continuation byte (10xxxxxx). For example, é (C3 A9)
        // counts 1, and a four-byte character such as F0 9F 98 80 counts 2.
        if ((c & 0xC0) != 0x80) units += (c >= 0xF0) ? 2 : 1;  // four-byte sequences need a surrogate pair
    }
    return units;
}

extern "C" CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding) {
    // A UTF-16 unit outside a pair takes at most three UTF-8 bytes, and a pair of two units takes
    // four, so three per unit bounds both; a length of 4 gives 12.
    if (encoding == kCFStringEncodingUTF8) return length * 3;
    if (encoding == kCFStringEncodingASCII) return length;
    return kCFNotFound;
}

extern "C" Boolean CFStringGetCString(CFStringRef string, char* buffer, CFIndex bufferSize, CFStringEncoding encoding) {
    if (!string || !buffer || !fitsEncoding(string->utf8, encoding)) return false;
    // The terminator needs a byte too: abc copies only into a buffer of 4 or more bytes.
    if (CFIndex(string->utf8.size()) + 1 > bufferSize) return false;
    std::memcpy(buffer, string->utf8.c_str(), string->utf8.size() + 1);
    return true;
}

extern "C" const void* CFDictionaryGetValue(CFDictionaryRef dictionary, const void* key) {
    const QvCFString* wanted = asString(key);
    if (!dictionary || !wanted) return nullptr;
    // Keys are compared by text, not identity, so a key string made separately from the stored one
    // still finds the entry.
    for (const auto& [entryKey, value] : dictionary->entries) {
        if (entryKey->utf8 == wanted->utf8) return value;
    }
    return nullptr;
}

extern "C" Boolean CFDictionaryContainsKey(CFDictionaryRef dictionary, const void* key) {
    return CFDictionaryGetValue(dictionary, key) != nullptr;
}

extern "C" CFStringRef qvCFConstantString(const char* text) {
    // The map owns each constant for the whole process and returns the same object for equal text.
    // The lock lets several threads ask for CFSTR strings at once.
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<QvCFString>> constants;
    std::lock_guard<std::mutex> lock(mutex);
    std::unique_ptr<QvCFString>& string = constants[text];
    if (!string) string = std::make_unique<QvCFString>(text, true);
    return string.get();
}

namespace qvcf {

CFMutableDictionaryRef createDictionary() { return new QvCFDictionary(); }

void setValue(CFMutableDictionaryRef dictionary, const std::string& key, const std::string& value) {
    // The new value's one reference passes to the dictionary. A replaced value is released while
    // its key is kept, so each key text appears at most once.
    CFStringRef newValue = new QvCFString(value, false);
    for (auto& [entryKey, entryValue] : dictionary->entries) {
        if (entryKey->utf8 == key) {
            CFRelease(entryValue);
            entryValue = newValue;
            return;
        }
    }
    dictionary->entries.emplace_back(new QvCFString(key, false), newValue);
}

std::string stringValue(CFDictionaryRef dictionary, const std::string& key) {
    // A temporary key is needed because lookups compare the text of key objects. It is released
    // once the borrowed value is found, and the value's text is copied out.
    CFStringRef wanted = CFStringCreateWithCString(kCFAllocatorDefault, key.c_str(), kCFStringEncodingUTF8);
    const QvCFString* value = asString(CFDictionaryGetValue(dictionary, wanted));
    CFRelease(wanted);
    return value ? value->utf8 : std::string();
}

CFStringRef createString(std::string utf8) { return new QvCFString(std::move(utf8), false); }

const std::string& stringText(CFStringRef string) { return string->utf8; }

long objectsAlive() { return alive.load(); }

}  // namespace qvcf
