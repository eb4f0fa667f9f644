// The input layer of a render as the host keeps it for all its frames: the picture in the form GPU worlds hold
// (blue, green, red, alpha floats, rows packed), so that each frame's input world can be that memory as it is.
#pragma once

#include <vector>

#include "Image.h"
#include "PixelRows.h"

namespace host {

class InputLayer {
public:
    explicit InputLayer(Image picture);  // reordered where it lies: no second copy of the picture
    PixelRows rows() const;

private:
    int width_;
    int height_;
    std::vector<float> pixels_;
};

}  // namespace host
