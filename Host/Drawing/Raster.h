// A window's pixels as the host shows them, and what an effect drew on the window painted onto them: filled paths,
// images and text set in the face's font, each blended over what lies beneath.
#pragma once

#include <cstdint>
#include <vector>

#include "DrawnOperations.h"
#include "Render/Image.h"

namespace host {

// A rectangle of a window: `width` x `height` pixels whose top-left one lies at (left, top) in the window's drawing
// coordinates. Straight red, green, blue and alpha, 8 bits each, rows top first.
struct Raster {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4, transparent at first

    Raster(int left, int top, int width, int height);
    // The picture's pixels, rounded to 8 bits, at (0, 0).
    explicit Raster(const Image& picture);

    // The pixel at (x, y) in window coordinates, null outside the raster.
    uint8_t* at(int x, int y);
    const uint8_t* at(int x, int y) const;
    // Lays a colour (channels 0 to 1) of the given opacity over the pixel at (x, y) in window coordinates; nothing
    // outside the raster.
    void blend(int x, int y, const float rgb[3], float alpha);

    Image toImage() const;
};

// Throws HostError when a text's font cannot be read.
void paint(Raster& raster, const std::vector<DrawnOperation>& drawn);

}  // namespace host
