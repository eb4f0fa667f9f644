// The yardstick of the render benchmarks: the speed ceiling (Bench/Ceiling) doing the kernel's work for a frame that
// the effect renders with the Default preset (the same picture, the same controls at the frame's time), timed in the
// same run as what it measures, so that a busy machine moves both alike; and the check that the effect's output of
// that frame is the ceiling's, without which a ratio to the ceiling would compare different work.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Render/Image.h"
#include "Render/PixelRows.h"

class CeilingYardstick {
public:
    static constexpr double kFramesPerSecond = 24;  // the host's rate: a frame's time comes from its records

    // `input`: the frames' picture as an input layer holds it (blue, green, red, alpha floats, rows packed); it must
    // outlive the yardstick. Renders one frame outside any timing.
    explicit CeilingYardstick(const host::PixelRows& input);
    ~CeilingYardstick();

    // Renders the frame at `seconds` `times` times; the median time of one, in milliseconds.
    double frameMs(double seconds, int times = 1);
    // What differs between the effect's output of the frame rendered last and the ceiling's; nothing when they
    // agree. `storedStep` as ceilingMismatch takes it.
    std::optional<std::string> mismatch(const host::Image& effectOutput, float storedStep = 0) const;

private:
    struct Frames;
    std::unique_ptr<Frames> frames_;
};
