#include "EffectInstance.h"

#include "Suites/Suites.h"

namespace host {

EffectInstance::EffectInstance(HostApplication& app, const PluginModule& module)
    : app_(app), module_(module), params_(1) {
    utils_.ansi.sprintf = hostSprintf;
    utils_.ansi.strcpy = hostStrcpy;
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
    params_[0].param_type = PF_Param_LAYER;
}

EffectInstance& EffectInstance::fromRef(PF_ProgPtr effect_ref) { return *static_cast<EffectInstance*>(effect_ref); }

PF_Err EffectInstance::send(PF_Cmd cmd, void* extra, PF_LayerDef* output) {
    in_.appl_id = app_.applicationId();
    in_.version = app_.interfaceVersion();
    out_ = PF_OutData{};
    out_.global_data = in_.global_data;
    paramPointers_.clear();
    for (PF_ParamDef& param : params_) paramPointers_.push_back(&param);
    const PF_Err err = module_.effectMain()(cmd, &in_, &out_, paramPointers_.data(), output, extra);
    in_.global_data = cmd == PF_Cmd_GLOBAL_SETDOWN ? nullptr : out_.global_data;
    return err;
}

}  // namespace host
