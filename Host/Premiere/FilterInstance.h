// One filter instance of a GPU filter module: the effect on one clip, rendering on one device of the framework
// the host uses, with its parameters answered from an effect instance's parameter array through a node.
#pragma once

#include "GPUFilterModule.h"
#include "ParamArray.h"

namespace host {

class FilterInstance {
public:
    // Creates the instance through the module's filter table; see creation() for the result.
    FilterInstance(GPUFilterModule& module, const ParamArray& params, uint32_t device = 0);
    // Disposes of the instance when the filter kept it.
    ~FilterInstance();
    FilterInstance(const FilterInstance&) = delete;
    FilterInstance& operator=(const FilterInstance&) = delete;

    prSuiteError creation() const { return creation_; }
    // Whether the filter kept an object for the instance (until it is disposed of).
    bool alive() const { return record_.ioPrivatePluginData != nullptr; }
    prSuiteError dispose();

    uint32_t device() const { return record_.inDeviceIndex; }
    const PrGPUFilterInstance& record() const { return record_; }

    prSuiteError getFrameDependencies(const PrGPUFilterRenderParams& params, int32_t* queryIndex,
                                      PrGPUFilterFrameDependency* dependency);
    prSuiteError precompute(const PrGPUFilterRenderParams& params, int32_t index, PPixHand frame);
    prSuiteError render(const PrGPUFilterRenderParams& params, const PPixHand* frames, size_t count, PPixHand* output);

private:
    GPUFilterModule& module_;
    PrGPUFilterInstance record_{};
    prSuiteError creation_;
    bool disposed_ = false;
};

}  // namespace host
