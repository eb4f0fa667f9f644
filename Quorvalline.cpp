// Registration, command dispatch, global set-up and set-down, pre-render and smart render routing.
#include "Quorvalline.h"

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
