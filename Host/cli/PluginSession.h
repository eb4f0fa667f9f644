// A plug-in form loaded and applied to a layer, as a host applies an effect: global set-up, the controls set up
// and shown, and (for a GPU framework) the device set up; in Premiere Pro mode the GPU filter started with an
// instance on the device instead. Every command's failure becomes a PluginFailure that names the command, the
// code and the plug-in's own last error message from its log.
#pragma once

#include <memory>
#include <string>

#include "EffectInstance.h"
#include "HostError.h"
#include "Premiere/FilterFrame.h"
#include "RenderOptions.h"
#include "Render/FrameRender.h"

namespace cli {

struct PluginFailure : host::HostError {
    using host::HostError::HostError;
};

class PluginSession {
public:
    // Loads the form that renders with the framework (OpenCL, CUDA and CPU: the Windows library; Metal: the macOS
    // bundle) and sets the effect up; throws HostError when the framework or the module is unavailable.
    PluginSession(host::HostApplication& app, Framework framework);
    ~PluginSession();
    PluginSession(const PluginSession&) = delete;
    PluginSession& operator=(const PluginSession&) = delete;

    host::EffectInstance& effect() { return *effect_; }
    // Where the plug-in writes its log.
    const std::string& logPath() const { return logPath_; }
    bool onGPU() const { return framework_ != Framework::CPU; }

    // Runs a command's call and turns a failure into a PluginFailure.
    void check(PF_Cmd cmd, PF_Err err) const;
    // The same for an operation of the GPU filter.
    void checkFilter(const char* operation, prSuiteError err) const;
    // Renders a frame; a failed pre-render or render becomes a PluginFailure.
    host::FrameResult render(const host::Image& input, const host::FrameSettings& settings);

private:
    std::string lastPluginError() const;

    host::HostApplication& app_;
    Framework framework_;
    std::unique_ptr<host::PluginModule> module_;
    std::unique_ptr<host::EffectInstance> effect_;
    std::unique_ptr<host::GPUFilterModule> filter_;      // Premiere Pro mode
    std::unique_ptr<host::FilterInstance> filterInstance_;
    std::string logPath_;
    size_t logOffset_ = 0;  // where the log stood when the current command began
    bool deviceSetUp_ = false;
    bool globalSetUp_ = false;
};

}  // namespace cli
