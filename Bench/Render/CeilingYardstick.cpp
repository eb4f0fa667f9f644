#include "CeilingYardstick.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "Ceiling.h"
#include "KernelHarness.h"

namespace {
constexpr std::uint32_t kWidth = 1920, kHeight = 1080;
}

// The kernel benchmark's input (a gradient) and the ceiling's output.
struct CeilingYardstick::Frames {
    Frames() : in(kWidth, kHeight), out(kWidth, kHeight), ceiling(kWidth, kHeight, defaultControls()) {
        for (std::uint32_t y = 0; y < kHeight; ++y) {
            for (std::uint32_t x = 0; x < kWidth; ++x) {
                in.set(x, y, {float(x) / kWidth, float(y) / kHeight, 0.5f, 1.0f});
            }
        }
    }
    void render() {
        ceiling.render(reinterpret_cast<const float*>(in.bytes.data()), reinterpret_cast<float*>(out.bytes.data()));
    }
    Frame in, out;
    CeilingRender ceiling;
};

CeilingYardstick::CeilingYardstick() : frames_(std::make_unique<Frames>()) { frames_->render(); }
CeilingYardstick::~CeilingYardstick() = default;

double CeilingYardstick::frameMs(int frames) {
    std::vector<double> times;
    for (int i = 0; i < frames; ++i) {
        const auto start = std::chrono::steady_clock::now();
        frames_->render();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}
