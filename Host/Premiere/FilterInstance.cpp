/*
 * Wraps one filter instance record. The constructor fills the record with the module's suites, the
 * one timeline id, a node registered for the parameter array and the device, then calls
 * CreateInstance. The other methods pass the record to the module's filter table. dispose calls
 * DisposeInstance at most once and only when the filter kept data; the destructor disposes of the
 * instance first and then removes its node.
 */
#include "FilterInstance.h"

namespace host {
namespace {

constexpr int32_t kTimelineID = 1;  // the one sequence of this host

}  // namespace

FilterInstance::FilterInstance(GPUFilterModule& module, const ParamArray& params, uint32_t device) : module_(module) {
    record_.piSuites = module.suites();
    record_.inTimelineID = kTimelineID;
    record_.inNodeID = module.app().premiere().nodes().add(params);
    record_.inDeviceIndex = device;
    creation_ = module.filter().CreateInstance(&record_);
    // The created instance is counted only when the filter kept data, which matches dispose's own
    // check.
    if (alive()) module.app().premiere().instanceCreated();
}

FilterInstance::~FilterInstance() {
    dispose();
    module_.app().premiere().nodes().remove(record_.inNodeID);
}

prSuiteError FilterInstance::dispose() {
    // Returns no error without calling the filter when it kept nothing or the instance was already
    // disposed of. The flag is set before the call, so the destructor's later dispose does
    // nothing.
    if (!alive() || disposed_) return suiteError_NoError;
    disposed_ = true;
    module_.app().premiere().instanceDisposed();
    return module_.filter().DisposeInstance(&record_);
}

prSuiteError FilterInstance::getFrameDependencies(const PrGPUFilterRenderParams& params, int32_t* queryIndex,
                                                  PrGPUFilterFrameDependency* dependency) {
    return module_.filter().GetFrameDependencies(&record_, &params, queryIndex, dependency);
}

prSuiteError FilterInstance::precompute(const PrGPUFilterRenderParams& params, int32_t index, PPixHand frame) {
    return module_.filter().Precompute(&record_, &params, index, frame);
}

prSuiteError FilterInstance::render(const PrGPUFilterRenderParams& params, const PPixHand* frames, size_t count,
                                    PPixHand* output) {
    return module_.filter().Render(&record_, &params, frames, count, output);
}

}  // namespace host
