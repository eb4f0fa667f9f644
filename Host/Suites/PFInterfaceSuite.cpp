#include "HostApplication.h"
#include "Suites.h"

namespace host {
namespace {

// A new effect reference for the effect instance; the caller must give it back through the AEGP Effect Suite.
A_Err getNewEffectForEffect(AEGP_PluginID plugin_id, PF_ProgPtr effect_ref, AEGP_EffectRefH* effect) {
    HostApplication& app = HostApplication::current();
    if (const PF_Err fault = app.faults().next("AEGP_GetNewEffectForEffect")) return fault;
    if (!effect_ref || !effect) return PF_Err_BAD_CALLBACK_PARAM;
    *effect = app.aegp().newEffect(plugin_id, effect_ref);
    return PF_Err_NONE;
}

}  // namespace

void offerPFInterfaceSuite(SuiteTable& table) {
    static const AEGP_PFInterfaceSuite1 suite{getNewEffectForEffect};
    table.offer(kAEGPPFInterfaceSuite, kAEGPPFInterfaceSuiteVersion1, &suite);
}

}  // namespace host
