// Handlers whose commands the effect does not answer yet: each returns no error.
#include "Quorvalline.h"

PF_Err RenderCPU(PF_InData*, PF_OutData*, PF_LayerDef*, PF_LayerDef*) { return PF_Err_NONE; }
PF_Err HandleEvent(PF_InData*, PF_OutData*, PF_ParamDef*[], PF_LayerDef*, PF_EventExtra*) { return PF_Err_NONE; }
PF_Err PreRender(PF_InData*, PF_OutData*, PF_PreRenderExtra*) { return PF_Err_NONE; }
PF_Err SmartRender(PF_InData*, PF_OutData*, PF_SmartRenderExtra*, bool) { return PF_Err_NONE; }
PF_Err GPUDeviceSetup(PF_InData*, PF_OutData*, PF_GPUDeviceSetupExtra*) { return PF_Err_NONE; }
PF_Err GPUDeviceSetdown(PF_InData*, PF_OutData*, PF_GPUDeviceSetdownExtra*) { return PF_Err_NONE; }
