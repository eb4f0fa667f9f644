/*
 * Maps integer node ids, handed out from 1 upward, to borrowed parameter arrays under one mutex.
 * count and value translate the host's zero-based parameter numbering to the array's, which holds
 * the input layer at entry 0, and value converts the array's double into a PrParam typed by the
 * parameter's type.
 */
#include "ParamNodes.h"

#include "HostError.h"

namespace host {

int32_t ParamNodes::add(const ParamArray& params) {
    std::lock_guard<std::mutex> lock(mutex_);
    nodes_[next_] = &params;
    // Ids only increase and are not reused after remove, so a stale id fails lookups rather than
    // reaching another node's parameters.
    return next_++;
}

void ParamNodes::remove(int32_t node) {
    std::lock_guard<std::mutex> lock(mutex_);
    nodes_.erase(node);
}

prSuiteError ParamNodes::count(int32_t node, int32_t* count) const {
    if (!count) return suiteError_InvalidParms;
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = nodes_.find(node);
    if (found == nodes_.end()) return suiteError_InvalidParms;
    *count = static_cast<int32_t>(found->second->size()) - 1;
    return suiteError_NoError;
}

prSuiteError ParamNodes::value(int32_t node, int32_t index, double seconds, PrParam* param) const {
    if (!param) return suiteError_InvalidParms;
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = nodes_.find(node);
    if (found == nodes_.end() || index < 0) return suiteError_InvalidParms;
    const ParamArray& params = *found->second;
    // Host index 0 reads array entry 1; with 5 entries, indexes 0 to 3 are accepted.
    const PF_ParamIndex at = index + 1;
    if (static_cast<size_t>(at) >= params.size()) return suiteError_InvalidParms;
    PrParam answer{};
    // *param is written only after the switch completes, so a throwing valueAt leaves the caller's
    // PrParam untouched.
    try {
        const double value = params.valueAt(at, seconds);
        switch (params[at].param_type) {
            case PF_Param_FLOAT_SLIDER:
                answer.mType = kPrParamType_Float64;
                answer.mFloat64 = value;
                break;
            case PF_Param_ANGLE:
                answer.mType = kPrParamType_Float32;
                answer.mFloat32 = static_cast<float>(value);
                break;
            case PF_Param_CHECKBOX:
                answer.mType = kPrParamType_Bool;
                answer.mBool = value != 0;
                break;
            default:  // popups
                answer.mType = kPrParamType_Int32;
                answer.mInt32 = static_cast<int32_t>(value);
                break;
        }
    } catch (const HostError&) {
        return suiteError_InvalidParms;  // a parameter without a value: a group, a button, the layer
    }
    *param = answer;
    return suiteError_NoError;
}

}  // namespace host
