// Text set in its face's font at its size (points are pixels of the window), from the start of its baseline,
// its glyphs' coverage blended in the brush's colour over the raster.
#pragma once

#include "DrawnOperations.h"
#include "Raster.h"

namespace host {

// Throws HostError when the face's font cannot be read.
void paintText(Raster& raster, const DrawnString& text);

}  // namespace host
