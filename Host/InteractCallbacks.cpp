#include "InteractCallbacks.h"

#include "EffectInstance.h"

namespace host {
namespace {

PF_Err addParam(PF_ProgPtr effect_ref, PF_ParamIndex index, PF_ParamDef* def) {
    if (const PF_Err fault = HostApplication::current().faults().next("add_param")) return fault;
    if (!effect_ref || !def) return PF_Err_BAD_CALLBACK_PARAM;
    return EffectInstance::fromRef(effect_ref).params().add(index, *def);
}

PF_Err registerUI(PF_ProgPtr effect_ref, PF_CustomUIInfo* cust_info) {
    if (const PF_Err fault = HostApplication::current().faults().next("register_ui")) return fault;
    if (!effect_ref || !cust_info) return PF_Err_BAD_CALLBACK_PARAM;
    EffectInstance::fromRef(effect_ref).setCustomUI(*cust_info);
    return PF_Err_NONE;
}

}  // namespace

PF_InteractCallbacks interactCallbacks() {
    PF_InteractCallbacks callbacks{};
    callbacks.add_param = addParam;
    callbacks.register_ui = registerUI;
    return callbacks;
}

}  // namespace host
