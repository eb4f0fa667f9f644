/*
 * Builds the interaction callbacks the effect calls. Each callback first takes any planned fault
 * under its own name, then checks its pointers and reaches the effect instance through its
 * reference. Checking out reads a control's definition at a time in seconds; checking in only
 * checks its arguments.
 */
#include "InteractCallbacks.h"

#include "EffectInstance.h"

namespace host {
namespace {

PF_Err addParam(PF_ProgPtr effect_ref, PF_ParamIndex index, PF_ParamDef* def) {
    // A planned fault is returned before the arguments are looked at, so it comes even on null
    // pointers.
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

// A control as it stands at the asked time (in the time scale given).
PF_Err checkoutParam(PF_ProgPtr effect_ref, PF_ParamIndex index, A_long what_time, A_long, A_u_long time_scale,
                     PF_ParamDef* param) {
    if (const PF_Err fault = HostApplication::current().faults().next("checkout_param")) return fault;
    if (!effect_ref || !param || time_scale == 0) return PF_Err_BAD_CALLBACK_PARAM;
    const ParamArray& params = EffectInstance::fromRef(effect_ref).params();
    // The index must lie in 0 to size minus 1: with 5 controls, index 5 is refused.
    if (index < 0 || size_t(index) >= params.size()) return PF_Err_INVALID_INDEX;
    *param = index == 0 ? params[0] : params.definitionAt(index, double(what_time) / double(time_scale));
    return PF_Err_NONE;
}

PF_Err checkinParam(PF_ProgPtr effect_ref, PF_ParamDef* param) {
    if (const PF_Err fault = HostApplication::current().faults().next("checkin_param")) return fault;
    return effect_ref && param ? PF_Err_NONE : PF_Err_BAD_CALLBACK_PARAM;
}

}  // namespace

PF_InteractCallbacks interactCallbacks() {
    PF_InteractCallbacks callbacks{};
    callbacks.checkout_param = checkoutParam;
    callbacks.checkin_param = checkinParam;
    callbacks.add_param = addParam;
    callbacks.register_ui = registerUI;
    return callbacks;
}

}  // namespace host
