// A plug-in form loaded and applied to a layer, as a host applies an effect: global set-up, the controls set up
// and shown, and (for a GPU framework) the device set up; in Premiere Pro mode the GPU filter started with an
// instance on the device instead. Every command's failure becomes a PluginFailure that names the command, the
// code and the plug-in's own last error message, from its debug output.
#pragma once

#include <memory>
#include <string>

#include "EffectInstance.h"
#include "HostError.h"
#include "PluginOutput.h"
#include "Premiere/FilterFrame.h"
#include "RenderOptions.h"
#include "Render/FrameRender.h"

namespace cli {

struct PluginFailure : host::HostError {
    PluginFailure(const std::string& message, bool outOfMemory) : host::HostError(message), outOfMemory(outOfMemory) {}
    bool outOfMemory;  // the plug-in ran out of memory, by its code or the exception it caught
};

class PluginSession {
public:
    // Loads the form that renders with the framework (OpenCL, CUDA and CPU: the Windows library; Metal: the macOS
    // bundle) and sets the effect up; throws HostError when the framework or the module is unavailable.
    // What the plug-in writes as its debug output goes to `output`.
    PluginSession(host::HostApplication& app, Framework framework, PluginOutput& output);
    ~PluginSession();
    PluginSession(const PluginSession&) = delete;
    PluginSession& operator=(const PluginSession&) = delete;

    host::EffectInstance& effect() { return *effect_; }
    // The plug-in's log file when this run's set-up set the log up and the file is there (another run's set-up may
    // just have removed it); otherwise "".
    std::string logFile() const;
    bool onGPU() const { return framework_ != Framework::CPU; }

    // Runs a command's call and turns a failure into a PluginFailure.
    void check(PF_Cmd cmd, PF_Err err) const;
    // The same for an operation of the GPU filter.
    void checkFilter(const char* operation, prSuiteError err) const;
    // Renders a frame; a failed pre-render or render becomes a PluginFailure. With `settings.holdOutput` (taken in
    // Premiere Pro mode too) the output is held rather than read into a picture.
    host::FrameResult render(const host::FrameInput& input, const host::FrameSettings& settings);

private:
    [[noreturn]] void fail(const std::string& failed, bool outOfMemoryCode) const;

    host::HostApplication& app_;
    Framework framework_;
    std::unique_ptr<host::PluginModule> module_;
    std::unique_ptr<host::EffectInstance> effect_;
    std::unique_ptr<host::GPUFilterModule> filter_;      // Premiere Pro mode
    std::unique_ptr<host::FilterInstance> filterInstance_;
    PluginOutput& output_;
    std::string logPath_;  // "" unless global set-up set the log up
    bool deviceSetUp_ = false;
    bool globalSetUp_ = false;
};

}  // namespace cli
