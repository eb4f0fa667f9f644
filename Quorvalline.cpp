// Registration, command dispatch, global set-up and set-down, pre-render and smart render routing.
#include "Quorvalline.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "Quorvalline_KernelControls.h"
#include "Quorvalline_UI_Handler.h"

#if QV_TARGET_WINDOWS
// Asks hybrid-graphics drivers to run CUDA work on the discrete GPU.
extern "C" {
// The drivers look for this exported symbol by exactly this name; a nonzero value asks for the
// discrete GPU.
QV_EXPORT DWORD NvOptimusEnablementCuda = 1;
}
#endif

// Unknown codes still show their number, e.g. "PF_Err?UNKNOWN (12345)".
std::string GET_PF_ERR(A_long code) {
    const auto found = ERROR_NAMES.find(code);
    const std::string name = found == ERROR_NAMES.end() ? "PF_Err?UNKNOWN" : found->second;
    return name + " (" + std::to_string(code) + ")";
}

// The host calls this to read the registration; every value passed back comes from the
// registration constants, none from the other arguments.
extern "C" PF_Err PluginDataEntryFunction(PF_PluginDataPtr inPtr, PF_PluginDataCB inPluginDataCallBackPtr,
                                          SPBasicSuite*, const char*, const char*) {
    return inPluginDataCallBackPtr(inPtr, reinterpret_cast<const A_u_char*>(registration::kEffectName),
                                   reinterpret_cast<const A_u_char*>(registration::kMatchName),
                                   reinterpret_cast<const A_u_char*>(registration::kCategory),
                                   reinterpret_cast<const A_u_char*>(registration::kEntryPoint), registration::kKind,
                                   registration::kInterfaceVersionMajor, registration::kInterfaceVersionMinor,
                                   registration::kReservedInfo);
}

namespace {

// Sends each host command to its handler. Commands not listed succeed with nothing done. Both
// smart render commands go to SmartRender, and the flag picks the GPU or CPU path.
PF_Err dispatch(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output,
                void* extra) {
    switch (cmd) {
        case PF_Cmd_ABOUT:
            return About(in_data, out_data, params, output);
        case PF_Cmd_GLOBAL_SETUP:
            return GlobalSetup(in_data, out_data, params, output);
        case PF_Cmd_GLOBAL_SETDOWN:
            return GlobalSetdown(in_data, out_data, params, output);
        case PF_Cmd_PARAMS_SETUP:
            return ParamsSetup(in_data, out_data, params, output);
        case PF_Cmd_RENDER:
            // The plain render command hands RenderCPU the layer of the parameter at the input
            // layer's index.
            return RenderCPU(in_data, out_data, &params[param::getID(param::kInputLayer, parameters)]->u.ld, output);
        case PF_Cmd_USER_CHANGED_PARAM:
            return UserChangedParam(in_data, out_data, params, static_cast<const PF_UserChangedParamExtra*>(extra));
        case PF_Cmd_UPDATE_PARAMS_UI:
            return UpdateParamsUI(in_data, out_data, params, output);
        case PF_Cmd_EVENT:
            return HandleEvent(in_data, out_data, params, output, static_cast<PF_EventExtra*>(extra));
        case PF_Cmd_SMART_PRE_RENDER:
            return PreRender(in_data, out_data, static_cast<PF_PreRenderExtra*>(extra));
        case PF_Cmd_SMART_RENDER:
            return SmartRender(in_data, out_data, static_cast<PF_SmartRenderExtra*>(extra), false);
        case PF_Cmd_SMART_RENDER_GPU:
            return SmartRender(in_data, out_data, static_cast<PF_SmartRenderExtra*>(extra), true);
        case PF_Cmd_GPU_DEVICE_SETUP:
            return GPUDeviceSetup(in_data, out_data, static_cast<PF_GPUDeviceSetupExtra*>(extra));
        case PF_Cmd_GPU_DEVICE_SETDOWN:
            return GPUDeviceSetdown(in_data, out_data, static_cast<PF_GPUDeviceSetdownExtra*>(extra));
        default:
            return PF_Err_NONE;
    }
}

}  // namespace

extern "C" PF_Err EffectMain(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                             PF_LayerDef* output, void* extra) {
    // Every exception is caught here so that none crosses into the host. A thrown A_Err becomes
    // the returned code; any other exception becomes PF_Err_INTERNAL_STRUCT_DAMAGED.
    PF_Err err = PF_Err_NONE;
    try {
        err = dispatch(cmd, in_data, out_data, params, output, extra);
        // Logs only errors that handlers return; thrown errors are logged by the catch blocks
        // below.
        if (err != PF_Err_NONE) QV_LOG_ERROR(CMD_NAMES[cmd] << ". Code: " << GET_PF_ERR(err));
    } catch (A_Err thrown) {
        QV_LOG_ERROR("Try Catch Exception code at event " << CMD_NAMES[cmd] << " is " << GET_PF_ERR(thrown));
        err = thrown;
    } catch (const std::exception& e) {
        QV_LOG_ERROR("Try Catch Exception at event " << CMD_NAMES[cmd] << ". Error is " << e.what());
        err = PF_Err_INTERNAL_STRUCT_DAMAGED;
    } catch (...) {
        QV_LOG_ERROR("Try Catch Uknown Exception at event " << CMD_NAMES[cmd]);
        err = PF_Err_INTERNAL_STRUCT_DAMAGED;
    }
    return err;
}

PF_Err About(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef*[], PF_LayerDef*) {
    // In Premiere Pro the message is not written.
    if (in_data->appl_id == PF_APPL_ID_PREMIERE) return PF_Err_NONE;
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    // The host shows return_msg; each \r starts a new line.
    suites.ANSICallbacksSuite1()->sprintf(out_data->return_msg, "%s, v%d.%d\r%s\r", registration::kEffectName,
                                          registration::kMajorVersion, registration::kMinorVersion,
                                          registration::kDescription);
    return PF_Err_NONE;
}

PF_Err GlobalSetup(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef*[], PF_LayerDef*) {
    const bool premiere = in_data->appl_id == PF_APPL_ID_PREMIERE;
    out_data->my_version = registration::kVersionWord;
    // OR-ed so that flags the host already set stay; out_flags2 is assigned outright.
    out_data->out_flags |= registration::kOutFlags;
    out_data->out_flags2 = registration::kOutFlags2;

    // An empty string means the log started; otherwise it holds the reason, which is shown to the
    // user while set-up goes on.
    const std::string logFailure = LoggerInit(registration::kBundleIdentifier, registration::kMakerFolder);
    if (logFailure.empty()) {
        QV_LOG("Welcome!");
        QV_LOG(registration::kEffectName << ", v" << registration::kMajorVersion << "." << registration::kMinorVersion
                                         << "." << registration::kBugVersion << " in " << (premiere ? "Premiere" : "AE")
                                         << in_data->version.major << "." << in_data->version.minor);
    } else {
        // The host's copy does not know the record's size: hand it no more than the record holds.
        const std::string shown = logFailure.substr(0, sizeof(out_data->return_msg) - 1);
        in_data->utils->ansi.strcpy(out_data->return_msg, shown.c_str());
    }

    AEGP_SuiteHandler suites(in_data->pica_basicP);
    PF_HandleSuite1* handles = suites.HandleSuite1();
    PF_Handle globalHandle = handles->host_new_handle(sizeof(GlobalData));
    if (!globalHandle) {
        QV_LOG_ERROR("Global Data Handle memory allocation failed");
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    }
    out_data->global_data = globalHandle;
    // This lock lasts until global set-down.
    void* memory = handles->host_lock_handle(globalHandle);
    if (!memory) {
        QV_LOG_ERROR("Global Data memory allocation failed");
        // A handle that holds no constructed global data is no global data: set-down must not take it for one.
        handles->host_dispose_handle(globalHandle);
        out_data->global_data = nullptr;
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    }
    // Zeroed before construction, so any member the constructor leaves alone starts at zero.
    std::memset(memory, 0, sizeof(GlobalData));
    GlobalData* globalData = new (memory) GlobalData();

    // Owned here so that a failed load frees the image. Only a loaded image moves into
    // globalData->aboutImage, which set-down takes back.
    auto image = std::make_unique<DrawbotCachedImage>();
    const PF_Err err = LoadAboutImage(in_data, image.get());
    // A failed image does not fail set-up: it returns PF_Err_NONE with the message and the display
    // flag set.
    if (err) {
        QV_LOG_ERROR("Error loading about image");
        in_data->utils->ansi.strcpy(out_data->return_msg, "Cannot Load Image");
        out_data->out_flags |= PF_OutFlag_DISPLAY_ERROR_MESSAGE;
    } else {
        globalData->aboutImage = image.release();
    }

    // In Premiere Pro, the supported formats are cleared and 32-bit float ARGB is added as the
    // only one.
    if (premiere) {
        AEFX_SuiteScoper<PF_PixelFormatSuite1> pixelFormats(in_data, kPFPixelFormatSuite, kPFPixelFormatSuiteVersion1,
                                                            out_data);
        pixelFormats->ClearSupportedPixelFormats(in_data->effect_ref);
        pixelFormats->AddSupportedPixelFormat(in_data->effect_ref, PrPixelFormat_ARGB_4444_32f);
    } else if (!err) {
        // A failed registration is not reported: the plug-in id stays as the host left it.
        suites.UtilitySuite7()->AEGP_RegisterWithAEGP(nullptr, registration::kEffectName, &globalData->pluginId);
    }
    return PF_Err_NONE;
}

PF_Err GlobalSetdown(PF_InData* in_data, PF_OutData*, PF_ParamDef*[], PF_LayerDef*) {
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    QV_LOG("Clean data");
    if (!in_data->global_data) return PF_Err_NONE;

    PF_HandleSuite1* handles = suites.HandleSuite1();
    std::unique_ptr<DrawbotCachedImage> image;
    // This lock is paired with the unlock inside the block.
    if (auto* globalData = static_cast<GlobalData*>(handles->host_lock_handle(in_data->global_data))) {
        // Owned from here, so the image is deleted when the function returns, after its pixel
        // handle is disposed.
        image.reset(globalData->aboutImage);
        globalData->aboutImage = nullptr;
        // The loader released its lock on the pixels when it filled them.
        if (image && image->pixels) handles->host_dispose_handle(image->pixels);
        handles->host_unlock_handle(in_data->global_data);
    }
    handles->host_unlock_handle(in_data->global_data);  // the lock global set-up kept
    handles->host_dispose_handle(in_data->global_data);
    return PF_Err_NONE;
}

// ---------------------------------------------------------------------------------------------------------------
// Pre-render: the frame's controls into a kernel parameter block, and the input and output rectangles.

void DisposePreRenderData(void* pre_render_data) { delete static_cast<KernelData*>(pre_render_data); }

namespace {

// Checks a parameter out at the host's current time, hands it to `read` and checks it in again.
template <typename Read>
PF_Err withParamAtCurrentTime(PF_InData* in_data, int index, Read read) {
    // Zero-initialized so that `read` sees zeros when checkout fails, because `read` runs whether
    // or not checkout succeeded.
    PF_ParamDef def{};
    const PF_Err checkout = in_data->inter.checkout_param(in_data->effect_ref, index, in_data->current_time,
                                                          in_data->time_step, in_data->time_scale, &def);
    read(def);
    const PF_Err checkin = in_data->inter.checkin_param(in_data->effect_ref, &def);
    // A checkout error is reported ahead of a checkin error.
    return checkout ? checkout : checkin;
}

// A checked-out parameter's value as the control's conversion takes it: an angle's 16.16 fixed-point value in
// degrees.
double hostValue(const PF_ParamDef& def, param::Conversion conversion) {
    switch (conversion) {
        case param::Conversion::Divided:
            return def.u.fs_d.value;
        case param::Conversion::Checked:
            return def.u.bd.value;
        case param::Conversion::Radians:
            // An angle's 16.16 value over 65536 gives degrees, e.g. 5898240 / 65536 = 90.
            return def.u.ad.value / 65536.0;
    }
    return 0.0;
}

// Empty when the width or height is zero or negative, e.g. left 10 and right 10.
bool isEmpty(const PF_LRect& r) { return r.left >= r.right || r.top >= r.bottom; }

// The side of After Effects' largest layer. The input is asked for as far as that each way from the layer's corner,
// so that no layer the host can make is cut.
constexpr A_long kLargestLayerSide = 30000;

// The After Effects path hands the kernels twice the "Time Offset" angle: 90 degrees there animate as 180 do in
// Premiere Pro, whose filter keeps the angle as it stands.
void doubleTimeOffset(KernelData& data) { data.time *= 2; }

// Reads every control of the kernels' block, each only while no earlier read failed.
PF_Err readControls(PF_InData* in_data, KernelData& data) {
    PF_Err err = PF_Err_NONE;
    for (const param::KernelControl& control : param::kKernelControls) {
        // Stops at the first failing control; controls after it keep the values they were made
        // with.
        if (err) break;
        err = withParamAtCurrentTime(in_data, param::getID(control.control, parameters), [&](const PF_ParamDef& def) {
            param::storeControl(control, hostValue(def, control.conversion), data);
        });
    }
    // The doubling runs even after a failure, and the block still goes to the host.
    doubleTimeOffset(data);
    return err;
}

}  // namespace

PF_Err PreRender(PF_InData* in_data, PF_OutData*, PF_PreRenderExtra* extra) {
    // Copies the host's request and then widens its rectangle, so the host's own request stays as
    // it is.
    PF_RenderRequest request = extra->input->output_request;
    // From -30000 to 30000 on each axis around the layer's corner.
    request.rect = PF_LRect{-kLargestLayerSide, -kLargestLayerSide, kLargestLayerSide, kLargestLayerSide};
    request.preserve_rgb_of_zero_alpha = true;

    extra->output->flags |= PF_RenderOutputFlag_GPU_RENDER_POSSIBLE;
    // The output may reach beyond the layer.
    extra->output->flags |= PF_RenderOutputFlag_RETURNS_EXTRA_PIXELS;

    // Uses nothrow so that a failed allocation returns PF_Err_OUT_OF_MEMORY instead of throwing
    // into EffectMain.
    auto* data = new (std::nothrow) KernelData{};
    if (!data) {
        QV_LOG_ERROR("Something wrong with allocation of Kernel Data");
        return PF_Err_OUT_OF_MEMORY;
    }
    PF_Err err = readControls(in_data, *data);
    // Time in seconds, e.g. current_time 48 at time_scale 24 gives 2.0.
    data->comp_time = static_cast<float>(in_data->current_time) / static_cast<float>(in_data->time_scale);
    // The block goes to the host before err is checked, so the host frees it through
    // DisposePreRenderData even when reading controls failed.
    extra->output->pre_render_data = data;
    extra->output->delete_pre_render_data_func = DisposePreRenderData;
    if (err) return err;

    PF_CheckoutResult input{};
    // Checkout id 0, the id SmartRenderOnGPU uses to get these pixels.
    err = extra->cb->checkout_layer(in_data->effect_ref, param::getID(param::kInputLayer, parameters), 0, &request,
                                    in_data->current_time, in_data->time_step, in_data->time_scale, &input);
    if (err) return err;
    // The corner of what the host will supply, in layer coordinates; it is negative when the input
    // reaches past the layer's corner.
    data->originH = input.result_rect.left;
    data->originV = input.result_rect.top;

    // When the input can hold pixels, the output is the layer's own size; otherwise the output
    // takes the input's rectangles.
    if (!isEmpty(input.max_result_rect)) {
        // The output is the whole layer at the current downsampling, with its corner at the origin.
        const PF_LRect layer{0, 0,
                             static_cast<A_long>(std::ceil(in_data->width * static_cast<double>(in_data->downsample_x.num) /
                                                           in_data->downsample_x.den)),
                             static_cast<A_long>(std::ceil(in_data->height * static_cast<double>(in_data->downsample_y.num) /
                                                           in_data->downsample_y.den))};
        // For example, width 1920 at 1/2 downsampling gives ceil(960) = 960, and width 1001 gives
        // ceil(500.5) = 501.
        UnionLRect(&layer, &extra->output->result_rect);
        UnionLRect(&layer, &extra->output->max_result_rect);
    } else {
        UnionLRect(&input.result_rect, &extra->output->result_rect);
        UnionLRect(&input.max_result_rect, &extra->output->max_result_rect);
    }
    return PF_Err_NONE;
}

// ---------------------------------------------------------------------------------------------------------------
// Smart render: the frame on the GPU, or the CPU fallback.

namespace {

// Checks the input layer's pixels in again when the render leaves, on every way out.
class InputCheckin {
public:
    InputCheckin(PF_InData* in_data, PF_SmartRenderExtra* extra, A_long checkoutId)
        : in_data(in_data), extra(extra), checkoutId(checkoutId) {}
    // The destructor checks the pixels in after exceptions and early returns; checkin() sets done
    // so that they are not checked in twice.
    ~InputCheckin() {
        if (!done) extra->cb->checkin_layer_pixels(in_data->effect_ref, checkoutId);
    }
    PF_Err checkin() {
        done = true;
        return extra->cb->checkin_layer_pixels(in_data->effect_ref, checkoutId);
    }

private:
    PF_InData* in_data;
    PF_SmartRenderExtra* extra;
    A_long checkoutId;
    bool done = false;
};

PF_Err SmartRenderOnGPU(PF_InData* in_data, PF_OutData* out_data, PF_SmartRenderExtra* extra) {
    auto* data = static_cast<KernelData*>(extra->input->pre_render_data);
    // Without a pre-render block this returns before anything is checked out, and before the guard
    // that would check pixels in.
    if (!data) return PF_Err_INTERNAL_STRUCT_DAMAGED;
    constexpr A_long kPreRenderCheckout = 0;
    InputCheckin input(in_data, extra, kPreRenderCheckout);
    PF_EffectWorld* inputWorld = nullptr;
    PF_EffectWorld* outputWorld = nullptr;
    // Each step runs only when every earlier step succeeded.
    PF_Err err = extra->cb->checkout_layer_pixels(in_data->effect_ref, kPreRenderCheckout, &inputWorld);
    if (!err) err = extra->cb->checkout_output(in_data->effect_ref, &outputWorld);
    AEFX_SuiteScoper<PF_WorldSuite2> worldSuite(in_data, kPFWorldSuite, kPFWorldSuiteVersion2, out_data);
    PF_PixelFormat format = PF_PixelFormat_INVALID;
    if (!err) err = worldSuite->PF_GetPixelFormat(inputWorld, &format);
    if (!err) err = SmartRenderGPU(in_data, out_data, format, inputWorld, outputWorld, extra, data);
    // Checked in explicitly to get its error; a render error still takes precedence in the result.
    const PF_Err checkin = input.checkin();
    return err ? err : checkin;
}

PF_Err SmartRenderOnCPU(PF_InData* in_data, PF_OutData* out_data, PF_SmartRenderExtra* extra) {
    // The CPU path checks pixels out under the input layer's parameter id.
    const A_long checkoutId = param::getID(param::kInputLayer, parameters);
    InputCheckin input(in_data, extra, checkoutId);
    PF_EffectWorld* inputWorld = nullptr;
    PF_EffectWorld* outputWorld = nullptr;
    PF_Err err = extra->cb->checkout_layer_pixels(in_data->effect_ref, checkoutId, &inputWorld);
    if (!err) err = extra->cb->checkout_output(in_data->effect_ref, &outputWorld);
    if (!err) err = RenderCPU(in_data, out_data, inputWorld, outputWorld);
    const PF_Err checkin = input.checkin();
    return err ? err : checkin;
}

}  // namespace

PF_Err SmartRender(PF_InData* in_data, PF_OutData* out_data, PF_SmartRenderExtra* extra, bool isGPU) {
    // Only the flag from dispatch decides the path; both paths take the input's pixels and the
    // output, and check the input in on leaving.
    return isGPU ? SmartRenderOnGPU(in_data, out_data, extra) : SmartRenderOnCPU(in_data, out_data, extra);
}
