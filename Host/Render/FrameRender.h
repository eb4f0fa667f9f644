// One frame rendered through the effect as After Effects renders it: smart pre-render, then smart render on the
// GPU (with the device set up beforehand) or on the CPU, with the host's picture as the input layer.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "AE_Effect.h"
#include "Image.h"
#include "InputLayer.h"
#include "PixelRows.h"

namespace host {

class EffectInstance;

// The picture a frame renders from, and whether the host may lend its memory to the frame's input world (it
// stays, unchanged, while the frame renders): an input layer's may be lent, a plain picture's is copied.
struct FrameInput {
    FrameInput(const Image& picture) : pixels(picture) {}  // NOLINT: any picture is an input
    FrameInput(const InputLayer& layer) : pixels(layer.rows()), lend(true) {}  // NOLINT
    PixelRows pixels;
    bool lend = false;
};

// A frame's output as the host holds it after the render: the pixels of the world the effect rendered into,
// where they lie, until this ends and the world with it (on any thread).
class HeldOutput {
public:
    virtual ~HeldOutput() = default;
    virtual const PixelRows& rows() const = 0;
};

struct FrameSettings {
    double seconds = 0;            // the frame's composition time
    double framesPerSecond = 24;
    // Where the input's pixels lie in the layer (an input may be offset, or larger than the layer), of the input's
    // size (HostError otherwise); empty: the input covers the layer from (0, 0).
    PF_LRect inputRect{};
    // The layer's size, which is the output's; 0: the input's size.
    A_long layerWidth = 0;
    A_long layerHeight = 0;
    bool onGPU = true;             // SMART_RENDER_GPU on the device below, or SMART_RENDER on the CPU
    A_u_long device = 0;
    int cpuDepth = 32;             // bits per channel of CPU worlds: 8, 16 or 32
    // The Premiere Pro pixel format reported for CPU worlds; by default the ARGB format of the depth.
    std::optional<PrPixelFormat> premiereFormat;
    // Extra pixels at the end of each row of the GPU input world, as a host's world may be wider than its picture.
    A_long inputRowPadding = 0;
    // The output world is handed over as it is (FrameResult::heldOutput) rather than read into a picture.
    bool holdOutput = false;
};

struct FrameResult {
    PF_Err preRender = PF_Err_NONE;
    PF_Err render = PF_Err_NONE;
    PF_LRect outputRect{};
    Image output;                  // the output world's pixels (empty when none was checked out, or when held)
    std::unique_ptr<HeldOutput> heldOutput;  // with FrameSettings::holdOutput: the output world itself
    std::string returnMessage;     // what the effect asked the host to show, with the out-flags of the commands
    PF_OutFlags outFlags = 0;
    bool ok() const { return preRender == PF_Err_NONE && render == PF_Err_NONE; }
};

// Safe to call from several threads at once for one effect instance.
FrameResult renderFrame(EffectInstance& effect, const FrameInput& input, const FrameSettings& settings);

}  // namespace host
