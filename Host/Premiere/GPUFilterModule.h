// A plug-in module's GPU filter as Premiere Pro loads it: the module's xGPUFilterEntry, called with the start-up
// flag and an index when the host takes the filter up, and without it when the host lets the module go.
#pragma once

#include "HostApplication.h"
#include "PluginModule.h"
#include "PrGPUFilter.h"

namespace host {

class GPUFilterModule {
public:
    // Finds the entry point; throws HostError when the module has none.
    GPUFilterModule(HostApplication& app, const PluginModule& module);
    // Shuts the module down when it was started and not yet shut down.
    ~GPUFilterModule();
    GPUFilterModule(const GPUFilterModule&) = delete;
    GPUFilterModule& operator=(const GPUFilterModule&) = delete;

    // Start-up for the filter at *index; the filter table and information are kept when it succeeds.
    prSuiteError startup(int32_t* index);
    prSuiteError startup() {
        int32_t index = 0;
        return startup(&index);
    }
    prSuiteError shutdown();

    bool started() const { return started_; }
    const PrGPUFilter& filter() const { return filter_; }
    const PrGPUFilterInfo& info() const { return info_; }
    piSuitesPtr suites() { return &suites_; }
    HostApplication& app() { return app_; }

private:
    HostApplication& app_;
    PrGPUFilterEntry entry_;
    piSuites suites_;
    PrGPUFilter filter_{};
    PrGPUFilterInfo info_{};
    bool started_ = false;
};

}  // namespace host
