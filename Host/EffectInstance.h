// One instance of the effect as the host holds it: the records that travel with every command, the global data
// the effect keeps between commands, the host's parameter array, and what the effect told the host about itself.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "AE_Effect.h"
#include "Drawing/Event.h"
#include "HostApplication.h"
#include "ParamArray.h"
#include "PluginModule.h"

namespace host {

class EffectInstance;
class FrameCall;

// What the effect's reference points to: the instance, and the frame being rendered when the command is one of a
// frame's (its callbacks find the frame's layers and worlds there).
struct EffectRef {
    EffectInstance* instance;
    FrameCall* frame;
};

class EffectInstance {
public:
    EffectInstance(HostApplication& app, const PluginModule& module);
    EffectInstance(const EffectInstance&) = delete;
    EffectInstance& operator=(const EffectInstance&) = delete;

    // Sends one command through the module's entry point, with fresh output records and fresh copies of the
    // parameters. After USER_CHANGED_PARAM the host takes the values that the effect marked changed.
    PF_Err send(PF_Cmd cmd, void* extra = nullptr, PF_LayerDef* output = nullptr);

    // The commands as the host sends them.
    PF_Err globalSetup();
    PF_Err globalSetdown();
    PF_Err about();
    PF_Err paramsSetup();
    PF_Err updateParamsUI();
    // A user's change of a control: the host writes the value (in the units of ParamArray::setValue); for a
    // supervised control it then tells the effect with USER_CHANGED_PARAM, whose result is returned.
    PF_Err userChangesParam(PF_ParamIndex index, double value);

    // GPU_DEVICE_SETUP and GPU_DEVICE_SETDOWN for a device of the framework the host renders with; the host keeps
    // the GPU data the effect gives at set-up and hands it back in renders and at set-down.
    PF_Err gpuDeviceSetup(A_u_long device = 0);
    PF_Err gpuDeviceSetdown(A_u_long device = 0);
    void* gpuData(A_u_long device = 0) const;

    // EVENT for a window of the host, with a fresh drawing for its context.
    EventResult event(const EventSettings& settings);

    static EffectInstance& fromRef(PF_ProgPtr effect_ref);
    // The frame a render callback belongs to, or null outside a frame's commands.
    static FrameCall* frameFromRef(PF_ProgPtr effect_ref);

    HostApplication& app() { return app_; }
    const PluginModule& module() const { return module_; }
    PF_InData& inData() { return in_; }
    const PF_OutData& outData() const { return out_; }
    std::string returnMessage() const { return out_.return_msg; }

    // The host's parameter array; entry 0 is the effect's input layer.
    ParamArray& params() { return params_; }
    // The indices whose values the host took after the last USER_CHANGED_PARAM.
    const std::vector<PF_ParamIndex>& lastChangedByEffect() const { return changedByEffect_; }
    std::vector<PrPixelFormat>& supportedPixelFormats() { return pixelFormats_; }
    const std::optional<PF_CustomUIInfo>& customUI() const { return customUI_; }
    void setCustomUI(const PF_CustomUIInfo& info) { customUI_ = info; }

private:
    HostApplication& app_;
    const PluginModule& module_;
    PF_InData in_{};
    PF_OutData out_{};
    PF_UtilCallbacks utils_{};
    ParamArray params_;
    std::vector<PF_ParamIndex> changedByEffect_;
    std::vector<PrPixelFormat> pixelFormats_;
    std::optional<PF_CustomUIInfo> customUI_;
    std::map<std::pair<PF_GPU_Framework, A_u_long>, void*> gpuData_;
    EffectRef ref_{this, nullptr};
};

}  // namespace host
