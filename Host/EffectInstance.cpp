#include "EffectInstance.h"

#include "InteractCallbacks.h"
#include "Suites/Suites.h"

namespace host {

EffectInstance::EffectInstance(HostApplication& app, const PluginModule& module) : app_(app), module_(module) {
    utils_.ansi.sprintf = hostSprintf;
    utils_.ansi.strcpy = hostStrcpy;
    in_.inter = interactCallbacks();
    in_.utils = &utils_;
    in_.effect_ref = this;
    in_.pica_basicP = app.basicSuite();
    in_.appl_id = app.applicationId();
    in_.version = app.interfaceVersion();
    in_.quality = 1;
    in_.time_scale = 24;
    in_.time_step = 1;
    in_.local_time_step = 1;
    in_.downsample_x = in_.downsample_y = in_.pixel_aspect_ratio = PF_RationalScale{1, 1};
}

EffectInstance& EffectInstance::fromRef(PF_ProgPtr effect_ref) { return *static_cast<EffectInstance*>(effect_ref); }

PF_Err EffectInstance::send(PF_Cmd cmd, void* extra, PF_LayerDef* output) {
    in_.appl_id = app_.applicationId();
    in_.version = app_.interfaceVersion();
    in_.num_params = static_cast<A_long>(params_.size());
    out_ = PF_OutData{};
    out_.global_data = in_.global_data;
    const PF_Err err = module_.effectMain()(cmd, &in_, &out_, params_.forCommand(), output, extra);
    in_.global_data = cmd == PF_Cmd_GLOBAL_SETDOWN ? nullptr : out_.global_data;
    // Values the effect changed in the copies it was given, whatever the command answered.
    if (cmd == PF_Cmd_USER_CHANGED_PARAM) changedByEffect_ = params_.takeChangedValues();
    return err;
}

PF_Err EffectInstance::globalSetup() {
    const PF_Err err = send(PF_Cmd_GLOBAL_SETUP);
    globalOutFlags_ = out_.out_flags;
    globalOutFlags2_ = out_.out_flags2;
    return err;
}

PF_Err EffectInstance::globalSetdown() { return send(PF_Cmd_GLOBAL_SETDOWN); }
PF_Err EffectInstance::about() { return send(PF_Cmd_ABOUT); }
PF_Err EffectInstance::paramsSetup() { return send(PF_Cmd_PARAMS_SETUP); }
PF_Err EffectInstance::updateParamsUI() { return send(PF_Cmd_UPDATE_PARAMS_UI); }

PF_Err EffectInstance::userChangesParam(PF_ParamIndex index, double value) {
    params_.setValue(index, value);
    if (!(params_[index].flags & PF_ParamFlag_SUPERVISE)) return PF_Err_NONE;
    PF_UserChangedParamExtra extra{index};
    return send(PF_Cmd_USER_CHANGED_PARAM, &extra);
}

}  // namespace host
