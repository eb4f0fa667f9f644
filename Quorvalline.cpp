// Registration, command dispatch, global set-up and set-down, pre-render and smart render routing.
#include "Quorvalline.h"

#include <cstring>
#include <memory>
#include <new>

#include "Quorvalline_UI_Handler.h"

#if QV_TARGET_WINDOWS
// Asks hybrid-graphics drivers to run CUDA work on the discrete GPU.
extern "C" {
QV_EXPORT DWORD NvOptimusEnablementCuda = 1;
}
#endif

std::string GET_PF_ERR(A_long code) {
    const auto found = ERROR_NAMES.find(code);
    const std::string name = found == ERROR_NAMES.end() ? "PF_Err?UNKNOWN" : found->second;
    return name + " (" + std::to_string(code) + ")";
}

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
            return RenderCPU(in_data, out_data, &params[param::getID(0, parameters)]->u.ld, output);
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
    PF_Err err = PF_Err_NONE;
    try {
        err = dispatch(cmd, in_data, out_data, params, output, extra);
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
    if (in_data->appl_id == PF_APPL_ID_PREMIERE) return PF_Err_NONE;
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    suites.ANSICallbacksSuite1()->sprintf(out_data->return_msg, "%s, v%d.%d\r%s\r", registration::kEffectName,
                                          registration::kMajorVersion, registration::kMinorVersion,
                                          registration::kDescription);
    return PF_Err_NONE;
}

PF_Err GlobalSetup(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef*[], PF_LayerDef*) {
    const bool premiere = in_data->appl_id == PF_APPL_ID_PREMIERE;
    out_data->my_version = registration::kVersionWord;
    out_data->out_flags |= registration::kOutFlags;
    out_data->out_flags2 = registration::kOutFlags2;

    const std::string logFailure = LoggerInit(registration::kBundleIdentifier, registration::kMakerFolder);
    if (logFailure.empty()) {
        QV_LOG("Welcome!");
        QV_LOG(registration::kEffectName << ", v" << registration::kMajorVersion << "." << registration::kMinorVersion
                                         << "." << registration::kBugVersion << " in " << (premiere ? "Premiere" : "AE")
                                         << in_data->version.major << "." << in_data->version.minor);
    } else {
        in_data->utils->ansi.strcpy(out_data->return_msg, logFailure.c_str());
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
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    }
    std::memset(memory, 0, sizeof(GlobalData));
    GlobalData* globalData = new (memory) GlobalData();

    auto image = std::make_unique<DrawbotCachedImage>();
    const PF_Err err = LoadAboutImage(in_data, image.get());
    if (err) {
        QV_LOG_ERROR("Error loading about image");
        in_data->utils->ansi.strcpy(out_data->return_msg, "Cannot Load Image");
        out_data->out_flags |= PF_OutFlag_DISPLAY_ERROR_MESSAGE;
    } else {
        globalData->aboutImage = image.release();
    }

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
    if (auto* globalData = static_cast<GlobalData*>(handles->host_lock_handle(in_data->global_data))) {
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
