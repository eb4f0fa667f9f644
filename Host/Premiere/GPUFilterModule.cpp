/*
 * Wraps a plug-in module's xGPUFilterEntry. Construction resolves the symbol and fills the
 * piSuites record; startup calls the entry with the start-up flag and keeps the filter table and
 * information it returns, and shutdown calls it again without the flag. The started_ flag is set
 * only by a successful startup, and it decides whether the destructor still has to shut the module
 * down.
 */
#include "GPUFilterModule.h"

#include "HostError.h"
#include "ShownText.h"

namespace host {
namespace {

// The interface version the host announces to filter modules.
constexpr uint32_t kHostInterfaceVersion = PrGPUFilterInterfaceVersion;
// The version of the piSuites record.
constexpr int32_t kPiSuitesVersion = 1;

}  // namespace

GPUFilterModule::GPUFilterModule(HostApplication& app, const PluginModule& module)
    : app_(app),
      entry_(reinterpret_cast<PrGPUFilterEntry>(module.symbol("xGPUFilterEntry"))),
      suites_{kPiSuitesVersion, app.basicSuite()} {
    if (!entry_) throw HostError("the plug-in " + host::quoted(module.path()) + " does not export 'xGPUFilterEntry'");
}

GPUFilterModule::~GPUFilterModule() {
    if (started_) shutdown();
}

prSuiteError GPUFilterModule::startup(int32_t* index) {
    PrGPUFilter filter{};
    PrGPUFilterInfo info{};
    // Results land in locals first, so a failing call leaves the kept table and information as
    // they were.
    const prSuiteError err = entry_(kHostInterfaceVersion, index, true, &suites_, &filter, &info);
    if (err == suiteError_NoError) {
        filter_ = filter;
        info_ = info;
        started_ = true;
    }
    return err;
}

prSuiteError GPUFilterModule::shutdown() {
    int32_t index = 0;
    const prSuiteError err = entry_(kHostInterfaceVersion, &index, false, &suites_, nullptr, nullptr);
    started_ = false;
    return err;
}

}  // namespace host
