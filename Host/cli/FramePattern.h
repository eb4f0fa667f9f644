// An output name with at most one frame-number field, printf style: %d, %4d or %04d ("%%" is a percent sign).
// Only that field is accepted, so a name can never make the formatting read anything else.
#pragma once

#include <string>

namespace cli {

class FramePattern {
public:
    // Throws UsageError for any other use of '%', naming `option`, the option that gave the name.
    explicit FramePattern(const std::string& pattern, const std::string& option = "an output name");
    bool numbered() const { return numbered_; }
    std::string name(long frame) const;

private:
    std::string before_, after_;
    bool numbered_ = false;
    bool zeroPadded_ = false;
    int width_ = 0;
};

}  // namespace cli
