// What the host keeps for its Premiere Pro suites: frames, memory blocks, the nodes that carry effect parameters,
// the filter instances alive and the transition parameters effects registered.
#pragma once

#include <atomic>
#include <map>
#include <mutex>

#include "MemoryBlocks.h"
#include "PPixFrames.h"
#include "ParamNodes.h"

namespace host {

// Premiere Pro's time base: ticks per second.
constexpr PrTime kTicksPerSecond = 254016000000;

// The parameters an effect registered as its transition's input, start and end (0: none).
struct TransitionParams {
    PF_ParamIndex input = 0;
    PF_ParamIndex start = 0;
    PF_ParamIndex end = 0;
};

class PremiereServices {
public:
    explicit PremiereServices(GPUDevices& gpu) : frames_(gpu) {}

    PPixFrames& frames() { return frames_; }
    MemoryBlocks& memory() { return memory_; }
    ParamNodes& nodes() { return nodes_; }

    // Filter instances whose module kept an object for them.
    void instanceCreated() { ++instances_; }
    void instanceDisposed() { --instances_; }
    long filterInstances() const { return instances_; }

    void registerTransition(PF_ProgPtr effect, PF_ParamIndex TransitionParams::*which, PF_ParamIndex index);
    TransitionParams transition(PF_ProgPtr effect) const;

private:
    PPixFrames frames_;
    MemoryBlocks memory_;
    ParamNodes nodes_;
    std::atomic<long> instances_{0};
    mutable std::mutex mutex_;
    std::map<PF_ProgPtr, TransitionParams> transitions_;
};

}  // namespace host
