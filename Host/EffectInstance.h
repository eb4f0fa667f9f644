// One instance of the effect as the host holds it: the records that travel with every command, the global data
// the effect keeps between commands, and the host's parameter array.
#pragma once

#include <string>
#include <vector>

#include "AE_Effect.h"
#include "HostApplication.h"
#include "PluginModule.h"

namespace host {

class EffectInstance {
public:
    EffectInstance(HostApplication& app, const PluginModule& module);
    EffectInstance(const EffectInstance&) = delete;
    EffectInstance& operator=(const EffectInstance&) = delete;

    // Sends one command through the module's entry point, with fresh output records.
    PF_Err send(PF_Cmd cmd, void* extra = nullptr, PF_LayerDef* output = nullptr);

    static EffectInstance& fromRef(PF_ProgPtr effect_ref);

    HostApplication& app() { return app_; }
    const PluginModule& module() const { return module_; }
    PF_InData& inData() { return in_; }
    const PF_OutData& outData() const { return out_; }
    std::string returnMessage() const { return out_.return_msg; }

    // The host's parameter array; entry 0 is the effect's input layer.
    std::vector<PF_ParamDef>& params() { return params_; }

private:
    HostApplication& app_;
    const PluginModule& module_;
    PF_InData in_{};
    PF_OutData out_{};
    PF_UtilCallbacks utils_{};
    std::vector<PF_ParamDef> params_;
    std::vector<PF_ParamDef*> paramPointers_;
};

}  // namespace host
