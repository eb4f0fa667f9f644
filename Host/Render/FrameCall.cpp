/*
 * Drives one frame through the effect's entry point. The constructor gives the frame its own
 * in-data, time and layer size, and samples the parameters at the frame's time. run sends smart
 * pre-render, then smart render on the GPU or CPU when pre-render succeeded with a non-empty
 * rectangle. Meanwhile the effect's callbacks reach this object through effect_ref, and a layer id
 * must be checked out at pre-render before its pixels are. Worlds are made on demand and released
 * at checkin, by a held output or by the destructor.
 */
#include "FrameCall.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "HeldOutputs.h"
#include "HostError.h"
#include "TimeRecords.h"
#include "WorldPixels.h"

namespace host {
namespace {

bool isEmpty(const PF_LRect& r) { return r.left >= r.right || r.top >= r.bottom; }
A_long width(const PF_LRect& r) { return r.right - r.left; }
A_long height(const PF_LRect& r) { return r.bottom - r.top; }

// Disjoint rectangles give an inverted result rather than a zero one: {0, 0, 10, 10} and {20, 0,
// 30, 10} give {20, 0, 10, 10}, which isEmpty reports as empty.
PF_LRect intersection(const PF_LRect& a, const PF_LRect& b) {
    return PF_LRect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                    std::min(a.bottom, b.bottom)};
}

// The part of a picture that lies at `part` when the whole picture lies at `whole`.
PixelRows cropped(const PixelRows& picture, const PF_LRect& whole, const PF_LRect& part) {
    // Offsets are taken from the whole picture's corner: with the whole at {100, 50, 740, 530} and
    // the part at {120, 60, 140, 70}, the view starts at (20, 10) and is 20 x 10.
    return picture.part(part.left - whole.left, part.top - whole.top, width(part), height(part));
}

PF_PixelFormat afterEffectsFormat(int depth) {
    if (depth == 8) return PF_PixelFormat_ARGB32;
    if (depth == 16) return PF_PixelFormat_ARGB64;
    return PF_PixelFormat_ARGB128;
}

PrPixelFormat premiereArgbFormat(int depth) {
    if (depth == 8) return PF_FourCC("argb");
    if (depth == 16) return PF_FourCC("Argb");
    return PF_FourCC("ARgb");
}

FrameCall* frameOf(PF_ProgPtr effect_ref) { return EffectInstance::frameFromRef(effect_ref); }

// A callback's work, with the host's failures as the codes the effect expects: nothing is thrown into the effect.
template <typename Work>
PF_Err answer(PF_ProgPtr effect_ref, Work work) {
    FrameCall* frame = frameOf(effect_ref);
    if (!frame) return PF_Err_BAD_CALLBACK_PARAM;
    try {
        return work(*frame);
    } catch (const std::bad_alloc&) {
        return PF_Err_OUT_OF_MEMORY;
    } catch (...) {
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    }
}

PF_Err checkoutLayerCallback(PF_ProgPtr effect_ref, PF_ParamIndex index, A_long checkoutId,
                             const PF_RenderRequest* request, A_long, A_long, A_u_long, PF_CheckoutResult* result) {
    return answer(effect_ref, [&](FrameCall& frame) { return frame.checkoutLayer(index, checkoutId, request, result); });
}
PF_Err checkoutLayerPixelsCallback(PF_ProgPtr effect_ref, A_long checkoutId, PF_EffectWorld** world) {
    return answer(effect_ref, [&](FrameCall& frame) { return frame.checkoutLayerPixels(checkoutId, world); });
}
PF_Err checkinLayerPixelsCallback(PF_ProgPtr effect_ref, A_long checkoutId) {
    return answer(effect_ref, [&](FrameCall& frame) { return frame.checkinLayerPixels(checkoutId); });
}
PF_Err checkoutOutputCallback(PF_ProgPtr effect_ref, PF_EffectWorld** world) {
    return answer(effect_ref, [&](FrameCall& frame) { return frame.checkoutOutput(world); });
}

}  // namespace

FrameCall::FrameCall(EffectInstance& effect, const FrameInput& input, const FrameSettings& settings)
    : effect_(effect), input_(input), settings_(settings), ref_{&effect, this}, in_(effect.inData()) {
    const int inputWidth = input.pixels.layout.width, inputHeight = input.pixels.layout.height;
    // An empty inputRect places the input at the layer's corner, and a given one must be exactly
    // the input's size: for a 640 x 480 input, {10, 10, 650, 490} fits and {0, 0, 320, 240}
    // throws.
    if (isEmpty(settings_.inputRect)) settings_.inputRect = PF_LRect{0, 0, inputWidth, inputHeight};
    if (width(settings_.inputRect) != inputWidth || height(settings_.inputRect) != inputHeight) {
        throw HostError("the input's place in the layer is not the size of the input");
    }
    if (settings_.layerWidth <= 0) settings_.layerWidth = inputWidth;
    if (settings_.layerHeight <= 0) settings_.layerHeight = inputHeight;

    in_.effect_ref = &ref_;
    in_.time_step = 1000;
    in_.local_time_step = 1000;
    in_.time_scale = timeScaleOf(settings_.framesPerSecond);
    in_.current_time = currentTimeOf(settings_.seconds, settings_.framesPerSecond);
    in_.width = settings_.layerWidth;
    in_.height = settings_.layerHeight;
    in_.extent_hint = PF_LRect{0, 0, settings_.layerWidth, settings_.layerHeight};
    in_.downsample_x = in_.downsample_y = PF_RationalScale{1, 1};

    // Every control as it stands at the frame's time; the layer parameter is the input.
    const ParamArray& params = effect.params();
    for (size_t index = 0; index < params.size(); ++index) {
        params_.push_back(index == 0 ? params[0] : params.definitionAt(PF_ParamIndex(index), settings_.seconds));
    }
    // Pointers are taken only once params_ is complete, because push_back may move its elements;
    // this array is the parameter list handed to the effect on every command.
    for (PF_ParamDef& param : params_) paramPointers_.push_back(&param);
}

// Releases an input world that was never checked in, and the output world if it is still here: a
// CPU output after its copy, or a GPU output whose mapping failed.
FrameCall::~FrameCall() {
    disposeWorld(inputWorld_);
    disposeWorld(outputWorld_);
}

PF_RenderRequest FrameCall::layerRequest() const {
    PF_RenderRequest request{};
    request.rect = PF_LRect{0, 0, settings_.layerWidth, settings_.layerHeight};
    request.field = PF_Field_FRAME;
    request.channel_mask = 0xF;
    return request;
}

PF_Err FrameCall::send(PF_Cmd cmd, void* extra) {
    out_ = PF_OutData{};
    out_.global_data = in_.global_data;
    const PF_Err err = effect_.module().effectMain()(cmd, &in_, &out_, paramPointers_.data(), nullptr, extra);
    // Only a non-empty message is kept, and a later one replaces an earlier one; out-flags
    // accumulate over pre-render and render.
    if (out_.return_msg[0]) result_.returnMessage = out_.return_msg;
    result_.outFlags |= out_.out_flags;
    return err;
}

FrameResult FrameCall::run() {
    const bool gpu = settings_.onGPU;
    // On the GPU the depth is always 32 and the framework and per-device data are the
    // application's; on the CPU the framework is NONE, the data null and the depth cpuDepth.
    const PF_GPU_Framework framework = gpu ? effect_.app().gpu().framework() : PF_GPU_Framework_NONE;
    void* gpuData = gpu ? effect_.gpuData(settings_.device) : nullptr;
    const A_short bitdepth = A_short(gpu ? 32 : settings_.cpuDepth);

    PF_PreRenderInput preInput{layerRequest(), bitdepth, gpuData, framework, settings_.device};
    PF_PreRenderOutput preOutput{};
    PF_PreRenderCallbacks preCallbacks{checkoutLayerCallback};
    PF_PreRenderExtra preRender{&preInput, &preOutput, &preCallbacks};
    result_.preRender = send(PF_Cmd_SMART_PRE_RENDER, &preRender);

    // A successful pre-render with an empty rectangle skips render, leaving render at PF_Err_NONE
    // and no output, so ok() is true for it.
    if (result_.preRender == PF_Err_NONE && !isEmpty(preOutput.result_rect)) {
        // outputRect_ sizes the output world in checkoutOutput: a result_rect of {0, 0, 1920,
        // 1080} gives a 1920 x 1080 world.
        outputRect_ = result_.outputRect = preOutput.result_rect;
        PF_SmartRenderInput renderInput{layerRequest(), bitdepth, preOutput.pre_render_data, gpuData, framework,
                                        settings_.device};
        PF_SmartRenderCallbacks renderCallbacks{checkoutLayerPixelsCallback, checkinLayerPixelsCallback,
                                                checkoutOutputCallback};
        PF_SmartRenderExtra render{&renderInput, &renderCallbacks};
        result_.render = send(gpu ? PF_Cmd_SMART_RENDER_GPU : PF_Cmd_SMART_RENDER, &render);
        if (outputWorld_) {
            std::unique_ptr<HeldOutput> held = holdOutput();
            if (settings_.holdOutput) {
                result_.heldOutput = std::move(held);
            } else if (held) {
                result_.output = imageOf(held->rows());
            }
        }
    }
    // The effect's pre-render data is freed with its own deleter whether or not render ran, and
    // only when both were set.
    if (preOutput.pre_render_data && preOutput.delete_pre_render_data_func) {
        preOutput.delete_pre_render_data_func(preOutput.pre_render_data);
    }
    return std::move(result_);  // the frame is over: its output is not copied
}

PF_Err FrameCall::checkoutLayer(PF_ParamIndex index, A_long checkoutId, const PF_RenderRequest* request,
                                PF_CheckoutResult* result) {
    // A non-zero code from the application's fault list for this callback is returned before the
    // arguments are looked at.
    if (const PF_Err fault = effect_.app().faults().next("checkout_layer")) return fault;
    if (index != 0 || !request || !result) return PF_Err_BAD_CALLBACK_PARAM;
    *result = PF_CheckoutResult{};
    // An input entirely outside the request gives an empty checkout, whose pixels are transparent.
    result->result_rect = intersection(settings_.inputRect, request->rect);
    // e.g. inputRect {0, 0, 100, 100} and request {200, 0, 300, 100} intersect to {200, 0, 100,
    // 100}, which is stored as {} so that checkoutLayerPixels gives the transparent pixel.
    if (isEmpty(result->result_rect)) result->result_rect = PF_LRect{};
    result->max_result_rect = settings_.inputRect;
    result->par = PF_RationalScale{1, 1};
    result->ref_width = input_.pixels.layout.width;
    result->ref_height = input_.pixels.layout.height;
    // A repeated id replaces its rectangle. This map is how the pixel calls recognise an id, so an
    // id must be checked out here, at pre-render, before render asks for its pixels.
    checkedOut_[checkoutId] = result->result_rect;
    return PF_Err_NONE;
}

PF_Err FrameCall::checkoutLayerPixels(A_long checkoutId, PF_EffectWorld** world) {
    if (!world) return PF_Err_BAD_CALLBACK_PARAM;
    *world = nullptr;
    if (const PF_Err fault = effect_.app().faults().next("checkout_layer_pixels")) return fault;
    const auto checkout = checkedOut_.find(checkoutId);
    if (checkout == checkedOut_.end()) return PF_Err_BAD_CALLBACK_PARAM;  // never checked out at pre-render
    // There is one input world at a time: until checkin disposes it, every pixel checkout returns
    // this world, even for another id.
    if (!inputWorld_) {
        // An empty checkout's world: one transparent pixel (a world has at least one).
        const Image transparent(1, 1);
        const PixelRows pixels = isEmpty(checkout->second)
                                     ? PixelRows(transparent)
                                     : cropped(input_.pixels, settings_.inputRect, checkout->second);
        // rowPadding and lend matter only on the GPU; the CPU path copies the pixels into a packed
        // world.
        inputWorld_ = makeWorld(pixels.layout.width, pixels.layout.height, settings_.inputRowPadding, &pixels,
                                input_.lend);
        if (!inputWorld_) return PF_Err_OUT_OF_MEMORY;
    }
    *world = inputWorld_;
    return PF_Err_NONE;
}

PF_Err FrameCall::checkinLayerPixels(A_long checkoutId) {
    if (const PF_Err fault = effect_.app().faults().next("checkin_layer_pixels")) return fault;
    if (!checkedOut_.count(checkoutId)) return PF_Err_BAD_CALLBACK_PARAM;
    // Checking in any known id disposes the one input world; a later pixel checkout builds it
    // again from its own id's rectangle.
    disposeWorld(inputWorld_);
    inputWorld_ = nullptr;
    return PF_Err_NONE;
}

PF_Err FrameCall::checkoutOutput(PF_EffectWorld** world) {
    if (!world) return PF_Err_BAD_CALLBACK_PARAM;
    *world = nullptr;
    if (const PF_Err fault = effect_.app().faults().next("checkout_output")) return fault;
    if (!outputWorld_) {
        outputWorld_ = makeWorld(width(outputRect_), height(outputRect_), 0, nullptr, false);
        if (!outputWorld_) return PF_Err_OUT_OF_MEMORY;
    }
    *world = outputWorld_;
    return PF_Err_NONE;
}

PF_EffectWorld* FrameCall::makeWorld(A_long width, A_long height, A_long rowPadding, const PixelRows* pixels,
                                     bool lend) {
    HostApplication& app = effect_.app();
    if (settings_.onGPU) {
        PF_EffectWorld* world = nullptr;
        // Four floats per pixel, padding included: width 100 with padding 4 gives 104 x 16 = 1664
        // bytes.
        const A_long rowBytes = (width + rowPadding) * A_long(4 * sizeof(float));
        const PF_Err err =
            pixels ? app.gpu().createWorldFrom(settings_.device, PF_RationalScale{1, 1}, PF_PixelFormat_GPU_BGRA128,
                                               *pixels, lend, &world, rowBytes)
                   : app.gpu().createWorld(settings_.device, width, height, PF_RationalScale{1, 1},
                                           PF_PixelFormat_GPU_BGRA128, true, &world, rowBytes);
        return err == PF_Err_NONE ? world : nullptr;
    }
    const int depth = settings_.cpuDepth;
    PF_EffectWorld* world = app.cpuWorlds().create(width, height, cpuPixelBytes(depth), afterEffectsFormat(depth),
                                                   settings_.premiereFormat.value_or(premiereArgbFormat(depth)));
    if (world && pixels) writeCpuPixels(*pixels, depth, *world);
    return world;
}

void FrameCall::disposeWorld(PF_EffectWorld* world) {
    if (!world) return;
    if (settings_.onGPU) {
        effect_.app().gpu().worlds().dispose(world);
    } else {
        effect_.app().cpuWorlds().dispose(world);
    }
}

std::unique_ptr<HeldOutput> FrameCall::holdOutput() {
    PF_EffectWorld* world = outputWorld_;
    if (!settings_.onGPU) return std::make_unique<HeldPicture>(readCpuPixels(*world, settings_.cpuDepth));
    GPUWorlds& worlds = effect_.app().gpu().worlds();
    std::unique_ptr<MappedWorld> mapped;
    if (worlds.map(world, &mapped) != PF_Err_NONE) return nullptr;
    outputWorld_ = nullptr;
    // From here the HeldWorld owns the world and disposes it after unmapping, on whichever thread
    // destroys it. The lambda holds the GPU world table by reference, so that table must outlive
    // the held output.
    return std::make_unique<HeldWorld>(std::move(mapped), [&worlds, world] { worlds.dispose(world); });
}

FrameResult renderFrame(EffectInstance& effect, const FrameInput& input, const FrameSettings& settings) {
    FrameCall call(effect, input, settings);
    return call.run();
}

}  // namespace host
