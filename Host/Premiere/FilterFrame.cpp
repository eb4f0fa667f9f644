/*
 * Renders one frame through a GPU filter instance. It wraps the input pixels in a host frame,
 * makes an output-slot frame of the render size and calls the filter's Render. When the filter put
 * a frame of its own in the slot, it takes that frame over and maps it, to read its pixels or to
 * hand it over held. HostFrames records each frame made or adopted and disposes of them when
 * renderFilterFrame returns, except one given up to a HeldWorld, whose callback disposes of it
 * instead.
 */
#include "FilterFrame.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Render/HeldOutputs.h"

namespace host {
namespace {

// Frames the host made for one render, disposed of when it ends.
class HostFrames {
public:
    explicit HostFrames(PPixFrames& frames) : frames_(frames) {}
    ~HostFrames() {
        // Runs on every return path of renderFilterFrame, including the early return after a
        // failed creation.
        for (PPixHand frame : made_) frames_.dispose(frame);
    }
    HostFrames(const HostFrames&) = delete;
    HostFrames& operator=(const HostFrames&) = delete;

    prSuiteError make(uint32_t device, const FilterFrameSettings& settings, int32_t width, int32_t height,
                      int32_t rowBytes, PPixHand* frame) {
        const prSuiteError err = frames_.create(device, settings.format, width, height, settings.parNumerator,
                                                settings.parDenominator, settings.fieldType, frame, rowBytes);
        // Only frames that were actually created are recorded for disposal.
        if (err == suiteError_NoError) made_.push_back(*frame);
        return err;
    }
    prSuiteError makeFrom(uint32_t device, const FilterFrameSettings& settings, const FrameInput& input,
                          int32_t rowBytes, PPixHand* frame) {
        const prSuiteError err =
            frames_.createFrom(device, settings.format, input.pixels, input.lend, settings.parNumerator,
                               settings.parDenominator, settings.fieldType, frame, rowBytes);
        if (err == suiteError_NoError) made_.push_back(*frame);
        return err;
    }
    void adopt(PPixHand frame) { made_.push_back(frame); }
    // A frame no longer to be disposed of here.
    void giveUp(PPixHand frame) { made_.erase(std::find(made_.begin(), made_.end(), frame)); }

private:
    PPixFrames& frames_;
    std::vector<PPixHand> made_;
};

}  // namespace

// Rounds to the nearest tick rather than truncating.
PrTime ticksOf(double seconds) { return static_cast<PrTime>(std::llround(seconds * double(kTicksPerSecond))); }

FilterFrameResult renderFilterFrame(FilterInstance& instance, const FrameInput& input,
                                    const FilterFrameSettings& settings) {
    FilterFrameResult result;
    PPixFrames& frames = HostApplication::current().premiere().frames();
    HostFrames made(frames);
    const uint32_t device = instance.device();
    const int32_t inputWidth = input.pixels.layout.width, inputHeight = input.pixels.layout.height;
    // A size of 0 or less falls back to the input's size.
    const int32_t width = settings.renderWidth > 0 ? settings.renderWidth : inputWidth;
    const int32_t height = settings.renderHeight > 0 ? settings.renderHeight : inputHeight;

    PPixHand inputFrame = nullptr;
    PPixHand slotFrame = nullptr;
    // Row bytes include the padding: width 100 plus padding 4, at 16 bytes per pixel, gives 1664.
    const int32_t inputRowBytes = (inputWidth + settings.inputRowPadding) * GPUBytesPerPixel(settings.format);
    result.render = made.makeFrom(device, settings, input, inputRowBytes, &inputFrame);
    // The slot frame is made only when the input frame was. The first failure becomes the result,
    // and HostFrames disposes of whatever was made.
    if (!result.render) result.render = made.make(device, settings, width, height, 0, &slotFrame);
    if (result.render) return result;

    // Without a sequence time, the clip time is used for both.
    const PrGPUFilterRenderParams params{ticksOf(settings.clipSeconds),
                                         ticksOf(settings.sequenceSeconds.value_or(settings.clipSeconds)),
                                         width,
                                         height,
                                         settings.parNumerator,
                                         settings.parDenominator,
                                         settings.fieldType};
    // The slot starts as the host's frame, so the filter may render into it or replace it.
    PPixHand output = slotFrame;
    result.render = instance.render(params, &inputFrame, 1, &output);

    // A frame the filter made belongs to the host now.
    const PPix* outputFrame = output && output != slotFrame ? frames.find(output) : nullptr;
    if (outputFrame) {
        made.adopt(output);
        result.outputReplaced = true;
        result.outputRowBytes = outputFrame->world->rowbytes;
        std::unique_ptr<MappedWorld> mapped;
        // When mapping fails, outputReplaced stays true but no output or held frame is produced.
        if (HostApplication::current().gpu().worlds().map(outputFrame->world, &mapped) == PF_Err_NONE) {
            if (settings.holdOutput) {
                // Given up so that HostFrames does not dispose of it here; the HeldWorld's
                // callback does so instead and captures `frames` by reference.
                made.giveUp(output);
                result.heldOutput =
                    std::make_unique<HeldWorld>(std::move(mapped), [&frames, output] { frames.dispose(output); });
            } else {
                result.output = imageOf(mapped->rows());
            }
        }
    }
    return result;
}

}  // namespace host
