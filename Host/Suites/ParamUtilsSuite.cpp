/*
 * Offers PF Param Utils Suite 3. Its updateParamUI checks for a fault under "PF_UpdateParamUI" and
 * for null arguments, then hands the new definition to the parameters of the effect instance.
 */
#include "EffectInstance.h"
#include "Suites.h"

namespace host {
namespace {

PF_Err updateParamUI(PF_ProgPtr effect_ref, PF_ParamIndex param_index, const PF_ParamDef* defP) {
    if (const PF_Err fault = HostApplication::current().faults().next("PF_UpdateParamUI")) return fault;
    if (!effect_ref || !defP) return PF_Err_BAD_CALLBACK_PARAM;
    return EffectInstance::fromRef(effect_ref).params().updateUI(param_index, *defP);
}

}  // namespace

void offerParamUtilsSuite(SuiteTable& table) {
    static const PF_ParamUtilsSuite3 suite{updateParamUI};
    table.offer(kPFParamUtilsSuite, kPFParamUtilsSuiteVersion3, &suite);
}

}  // namespace host
