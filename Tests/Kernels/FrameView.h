#ifndef QV_TESTS_FRAME_VIEW_H
#define QV_TESTS_FRAME_VIEW_H

// A 32-bit frame as a picture for the picture comparison (channels in memory order).

#include "KernelHarness.h"
#include "PictureComparison.h"

#include <stdexcept>

inline qvtest::PictureView viewOf(const Frame& frame) {
    if (frame.half) throw std::logic_error("a half-float frame has no float view");
    return qvtest::PictureView(reinterpret_cast<const float*>(frame.bytes.data()), int(frame.width), int(frame.height),
                               std::size_t(frame.pitch) * 4);
}

#endif
