/*
 * Keeps, for each call name, a count of calls and at most one failure plan; a new fail() for a
 * name replaces its plan without resetting the count.
 */
#include "Faults.h"

namespace host {

void Faults::fail(const std::string& call, PF_Err code, int fromCall, int times) {
    std::lock_guard<std::mutex> lock(mutex_);
    // fromCall counts on from the calls already made: fail("x", code, 2) after 5 calls of x makes
    // the 7th call and later ones fail.
    plans_[call] = Plan{code, fromCall + counts_[call], times};
}

void Faults::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    plans_.clear();
}

PF_Err Faults::next(const std::string& call) {
    std::lock_guard<std::mutex> lock(mutex_);
    const int count = ++counts_[call];
    const auto found = plans_.find(call);
    if (found == plans_.end()) return PF_Err_NONE;
    Plan& plan = found->second;
    if (count < plan.fromCall || plan.times == 0) return PF_Err_NONE;
    // A negative times never reaches zero, so such a plan fails every later call.
    if (plan.times > 0) --plan.times;
    return plan.code;
}

int Faults::calls(const std::string& call) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = counts_.find(call);
    return found == counts_.end() ? 0 : found->second;
}

}  // namespace host
