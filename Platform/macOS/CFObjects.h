// The objects behind the CoreFoundation references, for the stand-in's own services (the I/O registry builds
// property dictionaries with them).
#pragma once

#include <string>

#include "CoreFoundation.h"

namespace qvcf {

// A new, empty dictionary that retains its keys and values; one reference for the caller.
CFMutableDictionaryRef createDictionary();
// Sets a string value under a string key, replacing an earlier value.
void setValue(CFMutableDictionaryRef dictionary, const std::string& key, const std::string& value);
// The string value under `key`, or empty.
std::string stringValue(CFDictionaryRef dictionary, const std::string& key);

// A new string of UTF-8 text; one reference for the caller.
CFStringRef createString(std::string utf8);
// A string's UTF-8 text.
const std::string& stringText(CFStringRef string);

// Objects created and not yet freed (constant strings do not count).
long objectsAlive();

}  // namespace qvcf
