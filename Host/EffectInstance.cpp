/*
 * Drives one effect instance through the module's entry point. The constructor fills the input
 * record once with the host's callbacks, utilities and time settings. Every command then goes
 * through send(), which refreshes the application id, version and parameter count, clears the
 * output record, and carries global data from one command's output to the next command's input.
 * The command methods only build each command's extra record and read back what the effect wrote
 * into it. GPU set-up stores per-device data under the framework and device, which set-down hands
 * back and removes.
 */
#include "EffectInstance.h"

#include "Drawing/Drawing.h"
#include "InteractCallbacks.h"
#include "Suites/Suites.h"

namespace host {

// The utility callbacks live in the instance's own utils_ and the effect reference points at ref_,
// so both stay valid for the instance's life. A time scale of 24 with steps of 1, and unit
// downsampling and pixel aspect ratio, are the starting values each command sees until a caller
// changes them through inData().
EffectInstance::EffectInstance(HostApplication& app, const PluginModule& module) : app_(app), module_(module) {
    utils_.ansi.sprintf = hostSprintf;
    utils_.ansi.strcpy = hostStrcpy;
    in_.inter = interactCallbacks();
    in_.utils = &utils_;
    in_.effect_ref = &ref_;
    in_.pica_basicP = app.basicSuite();
    in_.appl_id = app.applicationId();
    in_.version = app.interfaceVersion();
    in_.quality = 1;
    in_.time_scale = 24;
    in_.time_step = 1;
    in_.local_time_step = 1;
    in_.downsample_x = in_.downsample_y = in_.pixel_aspect_ratio = PF_RationalScale{1, 1};
}

// Casts the reference the effect passes back to its EffectRef and follows the instance pointer;
// unlike frameFromRef there is no null branch here.
EffectInstance& EffectInstance::fromRef(PF_ProgPtr effect_ref) { return *static_cast<EffectRef*>(effect_ref)->instance; }

FrameCall* EffectInstance::frameFromRef(PF_ProgPtr effect_ref) {
    // A null reference gives null; otherwise the frame pointer, which stays null unless a frame's
    // commands set it.
    return effect_ref ? static_cast<EffectRef*>(effect_ref)->frame : nullptr;
}

PF_Err EffectInstance::send(PF_Cmd cmd, void* extra, PF_LayerDef* output) {
    // Read again before each command, so a change of the application's id or interface version
    // reaches the next command.
    in_.appl_id = app_.applicationId();
    in_.version = app_.interfaceVersion();
    in_.num_params = static_cast<A_long>(params_.size());
    // A fresh output record per command keeps an earlier answer from passing as this one; only the
    // global data is seeded, so an effect that leaves it alone keeps it.
    out_ = PF_OutData{};
    out_.global_data = in_.global_data;
    const PF_Err err = module_.effectMain()(cmd, &in_, &out_, params_.forCommand(), output, extra);
    // After GLOBAL_SETDOWN the global data is dropped, so no later command receives it; otherwise
    // whatever the effect left in the output, possibly a new handle, becomes the next command's
    // input.
    in_.global_data = cmd == PF_Cmd_GLOBAL_SETDOWN ? nullptr : out_.global_data;
    // Values the effect changed in the copies it was given, whatever the command answered.
    if (cmd == PF_Cmd_USER_CHANGED_PARAM) changedByEffect_ = params_.takeChangedValues();
    return err;
}

PF_Err EffectInstance::globalSetup() { return send(PF_Cmd_GLOBAL_SETUP); }

PF_Err EffectInstance::globalSetdown() { return send(PF_Cmd_GLOBAL_SETDOWN); }
PF_Err EffectInstance::about() { return send(PF_Cmd_ABOUT); }
PF_Err EffectInstance::paramsSetup() { return send(PF_Cmd_PARAMS_SETUP); }
PF_Err EffectInstance::updateParamsUI() { return send(PF_Cmd_UPDATE_PARAMS_UI); }

// The value is written even for unsupervised controls; only a control with PF_ParamFlag_SUPERVISE
// costs a command, and then the command's error is the result.
PF_Err EffectInstance::userChangesParam(PF_ParamIndex index, double value) {
    params_.setValue(index, value);
    if (!(params_[index].flags & PF_ParamFlag_SUPERVISE)) return PF_Err_NONE;
    PF_UserChangedParamExtra extra{index};
    return send(PF_Cmd_USER_CHANGED_PARAM, &extra);
}

PF_Err EffectInstance::gpuDeviceSetup(A_u_long device) {
    const PF_GPU_Framework framework = app_.gpu().framework();
    PF_GPUDeviceSetupInput input{framework, device};
    PF_GPUDeviceSetupOutput output{nullptr};
    PF_GPUDeviceSetupExtra extra{&input, &output};
    const PF_Err err = send(PF_Cmd_GPU_DEVICE_SETUP, &extra);
    // Kept only when set-up succeeds, under the framework in use at this moment; if the framework
    // changes later, gpuData() and set-down look under the new one.
    if (err == PF_Err_NONE) gpuData_[{framework, device}] = output.gpu_data;
    return err;
}

PF_Err EffectInstance::gpuDeviceSetdown(A_u_long device) {
    const PF_GPU_Framework framework = app_.gpu().framework();
    // Hands back what set-up stored, or null when there was none; the entry is erased whatever the
    // effect answers.
    PF_GPUDeviceSetdownInput input{gpuData(device), framework, device};
    PF_GPUDeviceSetdownExtra extra{&input};
    const PF_Err err = send(PF_Cmd_GPU_DEVICE_SETDOWN, &extra);
    gpuData_.erase({framework, device});
    return err;
}

EventResult EffectInstance::event(const EventSettings& settings) {
    // A drawing per event, so its counts of objects made and left unreleased describe only this
    // event.
    Drawing drawing(settings.window, settings.givesDrawingReference);
    PF_EventExtra extra{};
    extra.contextH = drawing.context();
    extra.e_type = settings.type;
    extra.effect_win.index = settings.index;
    extra.effect_win.area = settings.area;
    extra.effect_win.current_frame = settings.frame;
    extra.evt_out_flags = settings.outFlags;
    EventResult result;
    // The misuse count is a running total kept by Drawing, so the event's share is a difference: 3
    // before and 5 after gives 2.
    const long misusesBefore = Drawing::releaseMisuses();
    result.err = send(PF_Cmd_EVENT, &extra);
    result.releaseMisuses = Drawing::releaseMisuses() - misusesBefore;
    // The effect may change the out flags it was given, and the result reports them as it left
    // them.
    result.outFlags = extra.evt_out_flags;
    result.drawn = drawing.drawn();
    result.objectsMade = drawing.objectsMade();
    result.objectsUnreleased = drawing.objectsUnreleased();
    return result;
}

void* EffectInstance::gpuData(A_u_long device) const {
    const auto found = gpuData_.find({app_.gpu().framework(), device});
    return found == gpuData_.end() ? nullptr : found->second;
}

}  // namespace host
