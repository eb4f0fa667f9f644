// What the plug-in writes as its debug output while this lives: the Windows form's through OutputDebugStringA
// (which the host receives as the debugger would), the macOS form's on standard output (which is held in memory
// meanwhile). The commands decide what is shown of it: `info` shows it on standard error, beside its listing;
// `render` and `panel` show none of it, as a host without a console, and read the plug-in's last error message
// from it when a command of the plug-in fails. The messages the plug-in asks the host to show are shown on standard
// error.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "Render/FrameRender.h"

namespace cli {

class PluginOutput {
public:
    PluginOutput();
    ~PluginOutput();
    PluginOutput(const PluginOutput&) = delete;
    PluginOutput& operator=(const PluginOutput&) = delete;

    // Forgets what was written so far: called as a command begins.
    void clear();
    // The lines written since the last clear().
    std::vector<std::string> lines();

private:
    static void receive(const char* text, void* context);

    std::mutex mutex_;
    std::string debugged_;         // the Windows form's
    int memory_ = -1;              // an in-memory file standing in for standard output (the macOS form's)
    int savedStandardOutput_ = -1;
};

// A message the plug-in asked the host to show with a frame, shown as the host shows it.
void showPluginMessage(const host::FrameResult& result);

}  // namespace cli
