/*
 * Offers AEGP Utility Suite 7. Its registerWithAEGP checks for a fault under
 * "AEGP_RegisterWithAEGP" and for null arguments, then stores the plugin ID that the AEGP layer
 * returns for the name.
 */
#include "HostApplication.h"
#include "Suites.h"

namespace host {
namespace {

A_Err registerWithAEGP(AEGP_GlobalRefcon, const A_char* plugin_name, AEGP_PluginID* plugin_id) {
    HostApplication& app = HostApplication::current();
    if (const PF_Err fault = app.faults().next("AEGP_RegisterWithAEGP")) return fault;
    if (!plugin_name || !plugin_id) return PF_Err_BAD_CALLBACK_PARAM;
    *plugin_id = app.aegp().registerPlugin(plugin_name);
    return PF_Err_NONE;
}

}  // namespace

void offerUtilitySuite(SuiteTable& table) {
    static const AEGP_UtilitySuite7 suite{registerWithAEGP};
    table.offer(kAEGPUtilitySuite, kAEGPUtilitySuiteVersion7, &suite);
}

}  // namespace host
