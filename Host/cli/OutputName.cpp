/*
 * Checks an output name before anything is loaded and returns its frame pattern, rejecting empty
 * names, a frame field in a folder part, and names not ending in ".png".
 */
#include "OutputName.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "Arguments.h"
#include "ShownText.h"

namespace cli {

FramePattern checkedOutputName(const std::string& option, const std::string& name) {
    if (name.empty()) throw UsageError(option + " takes the name of a PNG file, not ''");
    const FramePattern pattern(name, option);
    const std::filesystem::path first(pattern.name(0)), second(pattern.name(1));
    // If the names for 0 and 1 lie in different folders, the part that varies sits in a folder's
    // name.
    if (first.parent_path() != second.parent_path()) {
        throw UsageError(option + " holds its frame-number field in the file's name, not in a folder's: " +
                         host::quoted(name));
    }
    // A name ending in '/' has an empty file name, and "." or ".." none that ends in ".png".
    std::string ending = first.filename().string();
    // Keeps the last four characters, or the whole name when it is shorter: "a.p" stays "a.p" and
    // fails below without an out-of-range substr.
    ending = ending.substr(ending.size() - std::min<size_t>(ending.size(), 4));
    // Lowercased so that "Frame.PNG" passes.
    std::transform(ending.begin(), ending.end(), ending.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ending != ".png") {
        throw UsageError(option + " names a PNG file, whose name ends in .png: not " + host::quoted(name));
    }
    return pattern;
}

}  // namespace cli
