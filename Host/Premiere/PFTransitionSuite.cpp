// "PF Transition Suite" 2: the parameters an effect marks as its transition's input, start and end.
#include "EffectInstance.h"
#include "PremiereSuites.h"

namespace host {
namespace {

// Shared body of the three registrations. `which` selects the TransitionParams field, so each
// entry point differs only in its fault name and member pointer.
PF_Err registerParam(const char* function, PF_ProgPtr effect_ref, PF_ParamIndex index,
                     PF_ParamIndex TransitionParams::*which) {
    if (const PF_Err err = injectedFault("PF_TransitionSuite2", function)) return err;
    if (!effect_ref) return PF_Err_BAD_CALLBACK_PARAM;
    const size_t count = EffectInstance::fromRef(effect_ref).params().size();
    // Index 0 is rejected along with anything at or past the count; with 4 params, only 1 to 3 are
    // accepted. Registering the same field again overwrites the earlier index.
    if (index <= 0 || static_cast<size_t>(index) >= count) return PF_Err_INVALID_INDEX;
    premiere().registerTransition(effect_ref, which, index);
    return PF_Err_NONE;
}

PF_Err RegisterTransitionInputParam(PF_ProgPtr effect_ref, PF_ParamIndex index) {
    return registerParam("RegisterTransitionInputParam", effect_ref, index, &TransitionParams::input);
}
PF_Err RegisterTransitionStartParam(PF_ProgPtr effect_ref, PF_ParamIndex index) {
    return registerParam("RegisterTransitionStartParam", effect_ref, index, &TransitionParams::start);
}
PF_Err RegisterTransitionEndParam(PF_ProgPtr effect_ref, PF_ParamIndex index) {
    return registerParam("RegisterTransitionEndParam", effect_ref, index, &TransitionParams::end);
}

}  // namespace

void offerPFTransitionSuite(SuiteTable& table) {
    // A function-local static gives the suite record a fixed address that outlives every call to
    // offer.
    static const PF_TransitionSuite2 suite{RegisterTransitionInputParam, RegisterTransitionStartParam,
                                           RegisterTransitionEndParam};
    table.offer(kPFTransitionSuite, kPFTransitionSuiteVersion, &suite);
}

}  // namespace host
