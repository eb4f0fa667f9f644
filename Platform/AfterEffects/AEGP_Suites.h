// The AEGP suites that effects reach through the suite handler.
#pragma once

#include "AE_Effect.h"

typedef A_long AEGP_PluginID;
typedef void* AEGP_GlobalRefcon;
// Declared but never defined: code only ever holds AEGP_EffectRefH pointers to it.
struct _AEGP_EffectRef;
typedef _AEGP_EffectRef* AEGP_EffectRefH;

// Each suite is a table of host function pointers, looked up through the basic suite by this name
// and version.
#define kAEGPUtilitySuite "AEGP Utility Suite"
#define kAEGPUtilitySuiteVersion7 7
struct AEGP_UtilitySuite7 {
    // Writes the id that AEGP_GetNewEffectForEffect takes as plugin_id.
    A_Err (*AEGP_RegisterWithAEGP)(AEGP_GlobalRefcon global_refcon, const A_char* plugin_name,
                                   AEGP_PluginID* plugin_id);
};

#define kAEGPPFInterfaceSuite "AEGP PF Interface Suite"
#define kAEGPPFInterfaceSuiteVersion1 1
struct AEGP_PFInterfaceSuite1 {
    A_Err (*AEGP_GetNewEffectForEffect)(AEGP_PluginID plugin_id, PF_ProgPtr effect_ref, AEGP_EffectRefH* effect);
};

#define kAEGPEffectSuite "AEGP Effect Suite"
#define kAEGPEffectSuiteVersion2 2
struct AEGP_EffectSuite2 {
    // Takes an AEGP_EffectRefH of the kind AEGP_GetNewEffectForEffect writes.
    A_Err (*AEGP_DisposeEffect)(AEGP_EffectRefH effect);
};
