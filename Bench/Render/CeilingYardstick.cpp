/*
 * Times the speed ceiling on the frame the effect renders and checks the effect's output against
 * it. Frames holds the input view and one float output buffer, and it rejects input that is not
 * packed blue, green, red, alpha floats. Each call to frameMs builds a CeilingRender with the
 * Default preset's controls at that time, renders repeatedly into that same buffer, and returns
 * the median time. mismatch compares the buffer as the latest render left it, so it must follow
 * the frameMs call for the frame being checked.
 */
#include "CeilingYardstick.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <vector>

#include "Ceiling.h"
#include "CeilingCheck.h"
#include "KernelHarness.h"
#include "Render/TimeRecords.h"

namespace {

// The Default preset's controls at a frame's time: "Follow Comp Time" makes the kernel's time the frame's
// composition time, which the effect reads from the host's records (current_time / time_scale, in floats).
KernelData defaultPresetAt(double seconds) {
    // Converts through the host's time records and time scale, both as floats, so the time matches
    // the effect's value exactly.
    KernelData controls = defaultControls();
    controls.time = float(host::currentTimeOf(seconds, CeilingYardstick::kFramesPerSecond)) /
                    float(host::timeScaleOf(CeilingYardstick::kFramesPerSecond));
    return controls;
}

}  // namespace

struct CeilingYardstick::Frames {
    explicit Frames(const host::PixelRows& input)
        : input(input),
          outputLayout(host::PixelLayout::packed(input.layout.width, input.layout.height, host::ChannelOrder::BGRA,
                                                 host::SampleType::Float32)),
          output(outputLayout.bytes() / sizeof(float)) {
        // The output layout takes its size from the input, so only the channel order, the sample
        // type and the packing need checking.
        if (input.layout.order != outputLayout.order || input.layout.sample != outputLayout.sample ||
            !input.layout.isPacked()) {
            throw std::invalid_argument("the ceiling renders from packed rows of blue, green, red, alpha floats");
        }
    }
    const host::PixelRows input;
    const host::PixelLayout outputLayout;
    std::vector<float> output;
};

CeilingYardstick::CeilingYardstick(const host::PixelRows& input) : frames_(std::make_unique<Frames>(input)) {
    // An untimed first render at time 0. It also fills the output before any frameMs call.
    frameMs(0);
}
CeilingYardstick::~CeilingYardstick() = default;

double CeilingYardstick::frameMs(double seconds, int times) {
    const host::PixelLayout& layout = frames_->outputLayout;
    // Built outside the timed loop, so its row list is not counted in the timing.
    CeilingRender ceiling(std::uint32_t(layout.width), std::uint32_t(layout.height), defaultPresetAt(seconds));
    const float* input = reinterpret_cast<const float*>(frames_->input.data);
    std::vector<double> milliseconds;
    for (int i = 0; i < times; ++i) {
        const auto start = std::chrono::steady_clock::now();
        ceiling.render(input, frames_->output.data());
        milliseconds.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(milliseconds.begin(), milliseconds.end());
    // The median of the sorted times: for 5 renders this is index 2, and for an even count it is
    // the upper of the two middle values.
    return milliseconds[milliseconds.size() / 2];
}

std::optional<std::string> CeilingYardstick::mismatch(const host::Image& effectOutput, float storedStep) const {
    const host::PixelRows ceiling(reinterpret_cast<const std::byte*>(frames_->output.data()), frames_->outputLayout);
    return ceilingMismatch(effectOutput, host::imageOf(ceiling), storedStep);
}
