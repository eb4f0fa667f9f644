/*
 * Hands out host suites on demand. Each accessor passes its slot to acquire, which asks the basic
 * suite only the first time and caches the pointer in the slot. Later calls are free, and a suite
 * never asked for is never acquired. The destructor releases only the slots that hold a suite.
 * Failures are thrown as A_Err integers, never returned.
 */
#include "AEGP_SuiteHandler.h"

#include <initializer_list>

AEGP_SuiteHandler::AEGP_SuiteHandler(const SPBasicSuite* pica_basicP) : basic(pica_basicP) {
    // With no basic suite nothing could be acquired, so construction itself fails.
    if (!basic) throw A_Err(PF_Err_BAD_CALLBACK_PARAM);
}

AEGP_SuiteHandler::~AEGP_SuiteHandler() {
    // Only slots filled by acquire are released, in this fixed order and not in the order they
    // were acquired.
    for (Slot* slot : {&handle, &ansi, &utility, &pfInterface, &effect, &paramUtils}) {
        if (slot->suite) basic->ReleaseSuite(slot->name, slot->version);
    }
}

const void* AEGP_SuiteHandler::acquire(Slot& slot) const {
    if (!slot.suite) {
        const void* suite = nullptr;
        // On failure the slot stays null, so a later call tries again.
        if (basic->AcquireSuite(slot.name, slot.version, &suite) != kSPNoError || !suite) {
            throw A_Err(PF_Err_BAD_CALLBACK_PARAM);
        }
        slot.suite = suite;
    }
    return slot.suite;
}

PF_HandleSuite1* AEGP_SuiteHandler::HandleSuite1() const {
    return static_cast<PF_HandleSuite1*>(const_cast<void*>(acquire(handle)));
}
PF_ANSICallbacksSuite1* AEGP_SuiteHandler::ANSICallbacksSuite1() const {
    return static_cast<PF_ANSICallbacksSuite1*>(const_cast<void*>(acquire(ansi)));
}
AEGP_UtilitySuite7* AEGP_SuiteHandler::UtilitySuite7() const {
    return static_cast<AEGP_UtilitySuite7*>(const_cast<void*>(acquire(utility)));
}
AEGP_PFInterfaceSuite1* AEGP_SuiteHandler::PFInterfaceSuite1() const {
    return static_cast<AEGP_PFInterfaceSuite1*>(const_cast<void*>(acquire(pfInterface)));
}
AEGP_EffectSuite2* AEGP_SuiteHandler::EffectSuite2() const {
    return static_cast<AEGP_EffectSuite2*>(const_cast<void*>(acquire(effect)));
}
PF_ParamUtilsSuite3* AEGP_SuiteHandler::ParamUtilsSuite3() const {
    return static_cast<PF_ParamUtilsSuite3*>(const_cast<void*>(acquire(paramUtils)));
}
