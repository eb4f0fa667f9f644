// A picture as the host holds it: straight red, green, blue and alpha as floats (1 is full), rows top first.
#pragma once

#include <cstddef>
#include <vector>

namespace host {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<float> rgba;  // width * height * 4

    Image() = default;
    Image(int width, int height) : width(width), height(height), rgba(size_t(width) * size_t(height) * 4, 0.0f) {}
    float* pixel(int x, int y) { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
    const float* pixel(int x, int y) const { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
};

}  // namespace host
