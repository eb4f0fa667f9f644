// Suite helpers of the effect SDK: single acquisitions with an error message for the host, the four Drawbot
// suites at once, and rectangle union.
#pragma once

#include "AE_EffectDrawbot.h"
#include "SPBasic.h"

inline constexpr const char* kAEFXAcquireFailed = "Not able to acquire AEFX Suite.";
inline constexpr const char* kAEFXReleaseFailed = "Not able to release AEFX Suite.";
inline constexpr const char* kAEFXNullDrawbotSuites = "NULL suite pointer passed to AEFX_AcquireDrawbotSuites";

// Puts a message into the host's return message and asks the host to show it.
void AEFX_ReportError(PF_OutData* out_data, const char* message);

PF_Err AEFX_AcquireSuite(const PF_InData* in_data, PF_OutData* out_data, const char* name, int32_t version,
                         const char* error_stringPC, void** suitePP);
PF_Err AEFX_ReleaseSuite(const PF_InData* in_data, PF_OutData* out_data, const char* name, int32_t version,
                         const char* error_stringPC);
PF_Err AEFX_AcquireDrawbotSuites(const PF_InData* in_data, PF_OutData* out_data, DRAWBOT_Suites* suitesP);
PF_Err AEFX_ReleaseDrawbotSuites(const PF_InData* in_data, PF_OutData* out_data);

// Widens dst to the bounding box of src and dst; an empty dst takes src, an empty src changes nothing.
void UnionLRect(const PF_LRect* src, PF_LRect* dst);
