// The check of an output name that an option gives (render's --output, panel's --output and --composition), made
// before anything is loaded.
#pragma once

#include <string>

#include "FramePattern.h"

namespace cli {

// The name's frame pattern, once the name is a PNG file's: ending in ".png" (any case), so neither "", "/", "." nor
// a folder's name ending in '/', and holding its frame-number field, if any, in the file's own name. Throws
// UsageError naming `option` otherwise.
FramePattern checkedOutputName(const std::string& option, const std::string& name);

}  // namespace cli
