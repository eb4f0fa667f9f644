// The nodes of Premiere Pro's graph that carry the effect: each filter instance's node id leads to the parameter
// array of an effect instance, whose values the video segment suite answers at a time.
#pragma once

#include <map>
#include <mutex>

#include "ParamArray.h"
#include "PrGPUFilter.h"

namespace host {

class ParamNodes {
public:
    // A new node id for the parameters; they must outlive the node.
    int32_t add(const ParamArray& params);
    void remove(int32_t node);

    // The host's parameter `index` (the array's index less one: the array's entry 0 is the input layer) of a node
    // at a time in seconds: sliders as 64-bit floats, angles in degrees as 32-bit floats, checkboxes as booleans,
    // popups as their item number.
    prSuiteError value(int32_t node, int32_t index, double seconds, PrParam* param) const;
    // The number of the node's parameters the host counts (the input layer not among them).
    prSuiteError count(int32_t node, int32_t* count) const;

private:
    mutable std::mutex mutex_;
    std::map<int32_t, const ParamArray*> nodes_;
    int32_t next_ = 1;
};

}  // namespace host
