/*
 * Offers AEGP Effect Suite 2. Its disposeEffect first asks the host's faults for an error under
 * "AEGP_DisposeEffect", and otherwise turns the AEGP layer's result into an error code.
 */
#include "HostApplication.h"
#include "Suites.h"

namespace host {
namespace {

A_Err disposeEffect(AEGP_EffectRefH effect) {
    HostApplication& app = HostApplication::current();
    if (const PF_Err fault = app.faults().next("AEGP_DisposeEffect")) return fault;
    return app.aegp().disposeEffect(effect) ? PF_Err_NONE : PF_Err_BAD_CALLBACK_PARAM;
}

}  // namespace

void offerEffectSuite(SuiteTable& table) {
    static const AEGP_EffectSuite2 suite{disposeEffect};
    table.offer(kAEGPEffectSuite, kAEGPEffectSuiteVersion2, &suite);
}

}  // namespace host
