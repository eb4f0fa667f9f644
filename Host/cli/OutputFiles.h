// The files a render writes: frames named from the output pattern. Each frame goes to a hidden file beside its
// final name, and only a finished render puts them all in place; a failed one takes away every file and folder it
// made, and leaves files that were there before untouched.
#pragma once

#include <string>
#include <vector>

#include "FramePattern.h"
#include "Render/Image.h"

namespace cli {

class OutputFiles {
public:
    // Makes the first frame's folder when it is missing; throws HostError when it cannot be written to.
    OutputFiles(const std::string& pattern, long firstFrame);
    ~OutputFiles();  // without commit(): removes what this render made
    OutputFiles(const OutputFiles&) = delete;
    OutputFiles& operator=(const OutputFiles&) = delete;

    void write(const host::Image& image, long frame, int pngDepth);
    // Puts every written frame in place; throws HostError when one cannot be.
    void commit();
    std::string described() const;  // the file, or the pattern with the first and last names

private:
    FramePattern pattern_;
    std::string patternText_;
    struct Staged {
        std::string temporary;
        std::string final;
    };
    std::vector<Staged> written_;
    std::vector<std::string> madeFolders_;
    bool committed_ = false;
};

}  // namespace cli
