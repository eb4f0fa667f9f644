// The yardstick of the render benchmarks: the speed ceiling (Bench/Ceiling) rendering a 1920 x 1080 frame with the
// Default preset's controls, timed in the same run as what it measures, so that a busy machine moves both alike.
#pragma once

#include <memory>

class CeilingYardstick {
public:
    CeilingYardstick();  // renders one frame outside any timing
    ~CeilingYardstick();
    // Renders `frames` frames; the median time of one, in milliseconds.
    double frameMs(int frames = 1);

private:
    struct Frames;
    std::unique_ptr<Frames> frames_;
};
