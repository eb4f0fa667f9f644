/*
 * Loads the plug-in module for a framework, takes it through a host's set-up sequence, and turns
 * each failed command into a PluginFailure carrying the plug-in's last logged error. The shared
 * PluginOutput is cleared before global set-up and read afterwards to learn whether the plug-in
 * started its log. It is cleared again once the controls are set up, and again before each frame,
 * so fail() sees only recent output. deviceSetUp_ lets the destructor set the device down only
 * when it was set up. In Premiere mode, frames go through the GPU filter instance instead of the
 * effect's smart render.
 */
#include "PluginSession.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "ErrorNames.h"
#include "LogLocation.h"
#include "PluginModule.h"
#include "Quorvalline_Registration.h"

namespace cli {
namespace {

PF_GPU_Framework hostFramework(Framework framework) {
    switch (framework) {
        case Framework::Metal:
            return PF_GPU_Framework_METAL;
        case Framework::CUDA:
            return PF_GPU_Framework_CUDA;
        // Every framework other than Metal and CUDA, CPU included, maps to OpenCL.
        default:
            return PF_GPU_Framework_OPENCL;
    }
}

// Where the form writes its log, by the rule the form itself follows; "" when it has no place for one.
std::string pluginLogPath(host::PluginForm form) {
    // The rule is chosen by the loaded module's form, not by the framework.
    const std::optional<qvlog::LogLocation> location =
        form == host::PluginForm::MacOS
            ? qvlog::macLogLocation(registration::kBundleIdentifier, registration::kMakerFolder)
            : qvlog::windowsLogLocation(registration::kBundleIdentifier, registration::kMakerFolder);
    return location ? location->file : "";
}

// Whether global set-up set the plug-in's log up: it welcomes the user in the log only then.
bool setUpItsLog(const std::vector<std::string>& setUpLines) {
    // The whole line must match exactly; a line with extra text around the welcome does not count.
    return std::find(setUpLines.begin(), setUpLines.end(), "KWT :: Welcome!") != setUpLines.end();
}

// The plug-in's last error message among its lines: an error line's text, except the line with which its entry
// point reports the failed command and its code (the host says that itself). "" when there is none.
std::string lastErrorIn(const std::vector<std::string>& lines) {
    const std::string marker = "] :: ";
    std::string last;
    for (const std::string& line : lines) {
        const size_t error = line.find("ERROR [");
        // The search for the marker starts at "ERROR [", so a marker before it is ignored. When
        // "ERROR [" is absent, searching from npos yields npos too.
        const size_t text = line.find(marker, error);
        if (error == std::string::npos || text == std::string::npos) continue;
        const bool commandsCode = line.find(":EffectMain] :: ") != std::string::npos &&
                                  line.find(". Code: ") != std::string::npos;
        // The last qualifying line wins. A line containing both ":EffectMain] :: " and ". Code: "
        // is skipped, and the text after "] :: " is taken from any other error line.
        if (!commandsCode) last = line.substr(text + marker.size());
    }
    return last;
}

}  // namespace

PluginSession::PluginSession(host::HostApplication& app, Framework framework, PluginOutput& output)
    : app_(app), framework_(framework), output_(output) {
    app.gpu().useFramework(hostFramework(framework));
    // Only OpenCL and Metal are checked for availability here; CUDA and CPU are not.
    if (framework == Framework::OpenCL || framework == Framework::Metal) {
        const std::string reason = app.gpu().unavailableReason();
        if (!reason.empty()) throw host::HostError(std::string(frameworkName(framework)) + " is not available here: " + reason);
    }
    // Metal loads the macOS module; every other framework loads the Windows one.
    module_ = std::make_unique<host::PluginModule>(framework == Framework::Metal ? host::defaultMacModulePath()
                                                                                  : host::defaultWindowsModulePath());
    effect_ = std::make_unique<host::EffectInstance>(app, *module_);

    // Cleared so that the lines read after global set-up are set-up's alone.
    output_.clear();
    check(PF_Cmd_GLOBAL_SETUP, effect_->globalSetup());
    // Set only once the check passes, since check throws on failure.
    globalSetUp_ = true;
    // The log path is known only when the welcome line appeared during set-up.
    if (setUpItsLog(output_.lines())) logPath_ = pluginLogPath(module_->form());
    check(PF_Cmd_PARAMS_SETUP, effect_->paramsSetup());
    check(PF_Cmd_UPDATE_PARAMS_UI, effect_->updateParamsUI());
    // This drops set-up output so that a later failure is not blamed on an error line from set-up.
    output_.clear();
    // In Premiere mode the filter starts whatever the framework, and the effect's GPU device
    // set-up is skipped.
    if (app.mode() == host::HostMode::Premiere) {
        filter_ = std::make_unique<host::GPUFilterModule>(app, *module_);
        checkFilter("start-up", filter_->startup());
        filterInstance_ = std::make_unique<host::FilterInstance>(*filter_, effect_->params(), 0);
        checkFilter("CreateInstance", filterInstance_->creation());
    } else if (onGPU()) {
        check(PF_Cmd_GPU_DEVICE_SETUP, effect_->gpuDeviceSetup(0));
        deviceSetUp_ = true;
    }
}

std::string PluginSession::logFile() const {
    if (logPath_.empty()) return "";
    std::error_code ignored;
    // symlink_status makes a symbolic link at the path count as not there; a missing or
    // non-regular path gives "".
    return std::filesystem::is_regular_file(std::filesystem::symlink_status(logPath_, ignored)) ? logPath_ : "";
}

PluginSession::~PluginSession() {
    // Taking the effect down again; failures here have nothing left to spoil.
    filterInstance_.reset();
    filter_.reset();
    if (deviceSetUp_) effect_->gpuDeviceSetdown(0);
    if (globalSetUp_) effect_->globalSetdown();
}

void PluginSession::fail(const std::string& failed, bool outOfMemoryCode) const {
    const std::string cause = lastErrorIn(output_.lines());
    // A cause that mentions bad_alloc counts as out of memory even when the code does not.
    const bool outOfMemory = outOfMemoryCode || cause.find("bad_alloc") != std::string::npos;
    // With no cause found the message is just `failed`; otherwise the cause follows after ": ".
    throw PluginFailure(cause.empty() ? failed : failed + ": " + cause, outOfMemory);
}

void PluginSession::check(PF_Cmd cmd, PF_Err err) const {
    if (err == PF_Err_NONE) return;
    fail(host::commandFailure(cmd, err), err == PF_Err_OUT_OF_MEMORY);
}

void PluginSession::checkFilter(const char* operation, prSuiteError err) const {
    if (err == suiteError_NoError) return;
    char code[16];
    // Formats the code as eight hex digits, so 42 becomes 0x0000002A; the 11 characters with the
    // terminator fit in 16.
    std::snprintf(code, sizeof(code), "0x%08X", static_cast<unsigned>(err));
    fail(std::string("the plug-in's GPU filter failed ") + operation + " with " + code, false);
}

host::FrameResult PluginSession::render(const host::FrameInput& input, const host::FrameSettings& settings) {
    output_.clear();
    if (filterInstance_) {
        host::FilterFrameSettings frame;
        frame.clipSeconds = settings.seconds;
        frame.holdOutput = settings.holdOutput;
        host::FilterFrameResult rendered = host::renderFilterFrame(*filterInstance_, input, frame);
        checkFilter("Render", rendered.render);
        // Only output and heldOutput are filled from the filter's result.
        host::FrameResult result;
        result.output = std::move(rendered.output);
        result.heldOutput = std::move(rendered.heldOutput);
        return result;
    }
    host::FrameResult result = host::renderFrame(*effect_, input, settings);
    // Pre-render is checked first, so its failure is the one reported even if render failed too.
    check(PF_Cmd_SMART_PRE_RENDER, result.preRender);
    check(onGPU() ? PF_Cmd_SMART_RENDER_GPU : PF_Cmd_SMART_RENDER, result.render);
    return result;
}

}  // namespace cli
