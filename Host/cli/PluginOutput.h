// What the plug-in writes as its debug output while this lives: the Windows form's through OutputDebugStringA
// (which the host receives as the debugger would), the macOS form's on standard output (held in memory here and
// not shown, as a host without a console drops it). The host reads the plug-in's own error messages from it.
#pragma once

#include <mutex>
#include <string>
#include <vector>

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

}  // namespace cli
