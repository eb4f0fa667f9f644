// One frame rendered through a GPU filter instance as Premiere Pro renders it: the host's picture as the input
// frame, a frame of the output's format in the output slot, the filter's Render, and the output read back.
#pragma once

#include <optional>

#include "FilterInstance.h"
#include "Render/FrameRender.h"

namespace host {

struct FilterFrameSettings {
    double clipSeconds = 0;                // the frame's time in the clip
    std::optional<double> sequenceSeconds = std::nullopt;  // its time in the sequence; none: the clip's time
    // The render size; 0: the input's size.
    int32_t renderWidth = 0;
    int32_t renderHeight = 0;
    // The format of every frame: 32-bit floats ("@CDA") or half floats.
    PrPixelFormat format = PrPixelFormat_GPU_BGRA_4444_32f;
    // Extra pixels at the end of each row of the input frame.
    int32_t inputRowPadding = 0;
    uint32_t parNumerator = 1;
    uint32_t parDenominator = 1;
    prFieldType fieldType = prFieldsNone;
    // The output frame is handed over as it is (FilterFrameResult::heldOutput) rather than read into a picture.
    bool holdOutput = false;
};

struct FilterFrameResult {
    prSuiteError render = suiteError_NoError;  // Render's result, or the host's failure to make the frames
    bool outputReplaced = false;               // the filter put a frame of its own in the output slot
    Image output;                              // that frame's pixels (empty when there is none, or when held)
    std::unique_ptr<HeldOutput> heldOutput;    // with FilterFrameSettings::holdOutput: that frame itself
    int32_t outputRowBytes = 0;
    bool ok() const { return render == suiteError_NoError; }
};

// The clip time of a frame in ticks.
PrTime ticksOf(double seconds);

// Every frame the host makes for the render is disposed of before it returns.
FilterFrameResult renderFilterFrame(FilterInstance& instance, const FrameInput& input,
                                    const FilterFrameSettings& settings);

}  // namespace host
