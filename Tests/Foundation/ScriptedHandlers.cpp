/*
 * Each stub handler logs its name and two of its pointer arguments into scripted::calls, then
 * returns whatever scripted::behaviour returns, or lets it throw, so a test can script the outcome
 * of a command and then check which handlers dispatch reached and with what. reset must run before
 * a test's first call: it installs a behaviour returning PF_Err_NONE and empties the log, and
 * until then behaviour is an empty std::function, whose call throws std::bad_function_call.
 */
#include "ScriptedHandlers.h"

#include "Quorvalline.h"
#include "Quorvalline_UI_Handler.h"

namespace scripted {

std::function<PF_Err()> behaviour;
std::vector<Call> calls;

void reset() {
    behaviour = [] { return PF_Err_NONE; };
    calls.clear();
}

// gpuFlag defaults to false here and no stub in this file passes it, so each call logged by these
// stubs has it false.
PF_Err record(const std::string& handler, void* first, void* second, bool gpuFlag = false) {
    calls.push_back({handler, first, second, gpuFlag});
    return behaviour();
}

}  // namespace scripted

using scripted::record;

PF_Err ParamsSetup(PF_InData*, PF_OutData*, PF_ParamDef* p[], PF_LayerDef* o) { return record("ParamsSetup", p, o); }
PF_Err RenderCPU(PF_InData*, PF_OutData*, PF_LayerDef* in, PF_LayerDef* out) { return record("RenderCPU", in, out); }
PF_Err UserChangedParam(PF_InData*, PF_OutData*, PF_ParamDef* p[], const PF_UserChangedParamExtra* e) {
    return record("UserChangedParam", p, const_cast<PF_UserChangedParamExtra*>(e));
}
PF_Err UpdateParamsUI(PF_InData*, PF_OutData*, PF_ParamDef* p[], PF_LayerDef* o) { return record("UpdateParamsUI", p, o); }
PF_Err HandleEvent(PF_InData*, PF_OutData*, PF_ParamDef* p[], PF_LayerDef*, PF_EventExtra* e) {
    return record("HandleEvent", p, e);
}
PF_Err SmartRenderGPU(PF_InData*, PF_OutData*, PF_PixelFormat, PF_EffectWorld* in, PF_EffectWorld* out,
                      PF_SmartRenderExtra*, KernelData*) {
    return record("SmartRenderGPU", in, out);
}
// Handlers with a single extra record log it as first and nullptr as second.
PF_Err GPUDeviceSetup(PF_InData*, PF_OutData*, PF_GPUDeviceSetupExtra* e) { return record("GPUDeviceSetup", e, nullptr); }
PF_Err GPUDeviceSetdown(PF_InData*, PF_OutData*, PF_GPUDeviceSetdownExtra* e) { return record("GPUDeviceSetdown", e, nullptr); }
// Global set-up's picture loader, which lives beside the event handler: the global set-up of these tests fails
// before it would load the picture.
PF_Err LoadAboutImage(PF_InData*, DrawbotCachedImage*) { return record("LoadAboutImage", nullptr, nullptr); }
