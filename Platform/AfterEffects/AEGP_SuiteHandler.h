// Acquires host suites on first use for the length of one command and releases them all at its end.
// A suite that the host does not offer throws PF_Err_BAD_CALLBACK_PARAM as an integer.
#pragma once

#include "AEGP_Suites.h"
#include "AE_EffectSuites.h"
#include "SPBasic.h"

class AEGP_SuiteHandler {
public:
    explicit AEGP_SuiteHandler(const SPBasicSuite* pica_basicP);
    ~AEGP_SuiteHandler();
    AEGP_SuiteHandler(const AEGP_SuiteHandler&) = delete;
    AEGP_SuiteHandler& operator=(const AEGP_SuiteHandler&) = delete;

    PF_HandleSuite1* HandleSuite1() const;
    PF_ANSICallbacksSuite1* ANSICallbacksSuite1() const;
    AEGP_UtilitySuite7* UtilitySuite7() const;
    AEGP_PFInterfaceSuite1* PFInterfaceSuite1() const;
    AEGP_EffectSuite2* EffectSuite2() const;
    PF_ParamUtilsSuite3* ParamUtilsSuite3() const;

private:
    struct Slot {
        const char* name;
        int32_t version;
        mutable const void* suite;
    };
    const void* acquire(Slot& slot) const;

    const SPBasicSuite* basic;
    mutable Slot handle{kPFHandleSuite, kPFHandleSuiteVersion1, nullptr};
    mutable Slot ansi{kPFANSISuite, kPFANSISuiteVersion1, nullptr};
    mutable Slot utility{kAEGPUtilitySuite, kAEGPUtilitySuiteVersion7, nullptr};
    mutable Slot pfInterface{kAEGPPFInterfaceSuite, kAEGPPFInterfaceSuiteVersion1, nullptr};
    mutable Slot effect{kAEGPEffectSuite, kAEGPEffectSuiteVersion2, nullptr};
    mutable Slot paramUtils{kPFParamUtilsSuite, kPFParamUtilsSuiteVersion3, nullptr};
};
