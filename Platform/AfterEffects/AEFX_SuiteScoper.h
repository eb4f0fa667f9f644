// Holds one suite for the length of a scope. When the host does not offer it, the failure message goes to the
// host's return message (when an output record is given) and the integer A_Err_MISSING_SUITE is thrown.
#pragma once

#include "AEFX_SuiteHelper.h"

template <typename SuiteType>
class AEFX_SuiteScoper {
public:
    AEFX_SuiteScoper(const PF_InData* in_data, const char* name, int32_t version, PF_OutData* out_data = nullptr,
                     const char* error_string = kAEFXAcquireFailed)
        : basic(in_data->pica_basicP), suiteName(name), suiteVersion(version) {
        const void* acquired = nullptr;
        if (basic->AcquireSuite(name, version, &acquired) != kSPNoError || !acquired) {
            AEFX_ReportError(out_data, error_string);
            throw A_Err(A_Err_MISSING_SUITE);
        }
        suite = static_cast<const SuiteType*>(acquired);
    }
    ~AEFX_SuiteScoper() { basic->ReleaseSuite(suiteName, suiteVersion); }
    AEFX_SuiteScoper(const AEFX_SuiteScoper&) = delete;
    AEFX_SuiteScoper& operator=(const AEFX_SuiteScoper&) = delete;

    const SuiteType* operator->() const { return suite; }
    const SuiteType* get() const { return suite; }

private:
    const SPBasicSuite* basic;
    const char* suiteName;
    int32_t suiteVersion;
    const SuiteType* suite = nullptr;
};
