/*
 * Keeps each effect's registered transition parameters in a mutex-guarded map. Registering sets
 * one field through a member pointer, and an unregistered effect reads as all zeros.
 */
#include "PremiereServices.h"

namespace host {

void PremiereServices::registerTransition(PF_ProgPtr effect, PF_ParamIndex TransitionParams::*which,
                                          PF_ParamIndex index) {
    std::lock_guard<std::mutex> lock(mutex_);
    transitions_[effect].*which = index;
}

TransitionParams PremiereServices::transition(PF_ProgPtr effect) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = transitions_.find(effect);
    return found == transitions_.end() ? TransitionParams{} : found->second;
}

}  // namespace host
