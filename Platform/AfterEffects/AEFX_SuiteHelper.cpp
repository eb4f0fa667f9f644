/*
 * Lets an effect acquire and release host suites through the basic suite in in_data->pica_basicP
 * with one call each. Failures go into the output record's return message, with the flag that asks
 * the host to show it. AEFX_AcquireDrawbotSuites takes the four suites of kDrawbotSuites all or
 * nothing. AEFX_ReleaseDrawbotSuites releases the same list, so each successful acquire needs
 * exactly one release. UnionLRect grows a rectangle to cover another and treats rectangles with no
 * area as empty.
 */
#include "AEFX_SuiteHelper.h"

#include <algorithm>
#include <cstdio>

namespace {
// Empty means no area: right not past left, or bottom not past top. Both {0,0,0,0} and {5,5,3,9}
// are empty.
bool isEmpty(const PF_LRect& r) { return r.left >= r.right || r.top >= r.bottom; }

struct DrawbotSuiteName {
    const char* name;
    int32_t version;
};
// Order matters: AcquireDrawbotSuites fills DRAWBOT_Suites by index 0 to 3 from this table, and
// both acquire and release walk it in this order.
constexpr DrawbotSuiteName kDrawbotSuites[] = {
    {kDRAWBOT_DrawSuite, kDRAWBOT_DrawSuite_Version1},
    {kDRAWBOT_SupplierSuite, kDRAWBOT_SupplierSuite_Version1},
    {kDRAWBOT_SurfaceSuite, kDRAWBOT_SurfaceSuite_Version2},
    {kDRAWBOT_PathSuite, kDRAWBOT_PathSuite_Version1},
};
}  // namespace

void AEFX_ReportError(PF_OutData* out_data, const char* message) {
    if (!out_data) return;
    // "%s" copies the message as it is, so a '%' inside it is not read as a format; it is cut to
    // fit the buffer with its terminator.
    std::snprintf(out_data->return_msg, sizeof(out_data->return_msg), "%s", message);
    out_data->out_flags |= PF_OutFlag_DISPLAY_ERROR_MESSAGE;
}

PF_Err AEFX_AcquireSuite(const PF_InData* in_data, PF_OutData* out_data, const char* name, int32_t version,
                         const char* error_stringPC, void** suitePP) {
    // A null out pointer fails with no message. Otherwise *suitePP is cleared first, so a failed
    // acquisition leaves it null.
    if (!suitePP) return PF_Err_UNRECOGNIZED_PARAM_TYPE;
    *suitePP = nullptr;
    const void* suite = nullptr;
    // A success status that comes with a null suite still counts as failure.
    if (in_data->pica_basicP->AcquireSuite(name, version, &suite) != kSPNoError || !suite) {
        // The message is optional: a null error_stringPC fails without touching out_data.
        if (error_stringPC) AEFX_ReportError(out_data, error_stringPC);
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    *suitePP = const_cast<void*>(suite);
    return PF_Err_NONE;
}

PF_Err AEFX_ReleaseSuite(const PF_InData* in_data, PF_OutData* out_data, const char* name, int32_t version,
                         const char* error_stringPC) {
    // Only the release status decides the result; nothing else is checked.
    if (in_data->pica_basicP->ReleaseSuite(name, version) != kSPNoError) {
        if (error_stringPC) AEFX_ReportError(out_data, error_stringPC);
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    return PF_Err_NONE;
}

PF_Err AEFX_AcquireDrawbotSuites(const PF_InData* in_data, PF_OutData* out_data, DRAWBOT_Suites* suitesP) {
    if (!suitesP) {
        AEFX_ReportError(out_data, kAEFXNullDrawbotSuites);
        return PF_Err_UNRECOGNIZED_PARAM_TYPE;
    }
    // The pointers wait here until all four acquisitions succeed, so suitesP is written only on
    // full success.
    const void* acquired[4] = {};
    for (size_t i = 0; i < 4; ++i) {
        const DrawbotSuiteName& suite = kDrawbotSuites[i];
        if (in_data->pica_basicP->AcquireSuite(suite.name, suite.version, &acquired[i]) != kSPNoError ||
            !acquired[i]) {
            // Rolls back in table order: a failure at index 2 releases entries 0 and 1, so no
            // suite stays held.
            for (size_t j = 0; j < i; ++j) in_data->pica_basicP->ReleaseSuite(kDrawbotSuites[j].name,
                                                                               kDrawbotSuites[j].version);
            AEFX_ReportError(out_data, kAEFXAcquireFailed);
            return PF_Err_BAD_CALLBACK_PARAM;
        }
    }
    suitesP->drawbot_suiteP = static_cast<DRAWBOT_DrawbotSuite1*>(const_cast<void*>(acquired[0]));
    suitesP->supplier_suiteP = static_cast<DRAWBOT_SupplierSuite1*>(const_cast<void*>(acquired[1]));
    suitesP->surface_suiteP = static_cast<DRAWBOT_SurfaceSuite2*>(const_cast<void*>(acquired[2]));
    suitesP->path_suiteP = static_cast<DRAWBOT_PathSuite1*>(const_cast<void*>(acquired[3]));
    return PF_Err_NONE;
}

PF_Err AEFX_ReleaseDrawbotSuites(const PF_InData* in_data, PF_OutData* out_data) {
    PF_Err err = PF_Err_NONE;
    for (const DrawbotSuiteName& suite : kDrawbotSuites) {
        // Every suite is released even after one fails. The !err test reports only the first
        // failure, so a later one cannot overwrite its message.
        if (in_data->pica_basicP->ReleaseSuite(suite.name, suite.version) != kSPNoError && !err) {
            AEFX_ReportError(out_data, kAEFXReleaseFailed);
            err = PF_Err_BAD_CALLBACK_PARAM;
        }
    }
    return err;
}

void UnionLRect(const PF_LRect* src, PF_LRect* dst) {
    // An empty dst takes src whole, even when src is empty too. Example: dst {0,0,10,10} with src
    // {5,5,20,8} becomes {0,0,20,10}; dst {0,0,0,0} with src {10,20,30,40} becomes {10,20,30,40}.
    if (isEmpty(*dst)) {
        *dst = *src;
    } else if (!isEmpty(*src)) {
        dst->left = std::min(dst->left, src->left);
        dst->top = std::min(dst->top, src->top);
        dst->right = std::max(dst->right, src->right);
        dst->bottom = std::max(dst->bottom, src->bottom);
    }
}
