// What the plug-in says while the command line drives it: its standard output dropped, as a host without a console
// drops it, and the messages it asks the host to show shown on standard error.
#pragma once

#include "Render/FrameRender.h"

namespace cli {

// While it lives, what the plug-in writes to standard output (the macOS form's debug output, which its log also
// holds) is dropped.
class PluginOutputDropped {
public:
    PluginOutputDropped();
    ~PluginOutputDropped();
    PluginOutputDropped(const PluginOutputDropped&) = delete;
    PluginOutputDropped& operator=(const PluginOutputDropped&) = delete;

private:
    int saved;
};

// A message the plug-in asked the host to show with a frame, shown as the host shows it.
void showPluginMessage(const host::FrameResult& result);

}  // namespace cli
