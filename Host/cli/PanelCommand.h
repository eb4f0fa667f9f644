// `quorvalline panel`: what the effect draws itself, as pictures. The effect is set up as a host sets it up and
// renders a frame of the built-in test card; then the host sends the draw event for its About control in the
// effect panel and, after CPU frames, for the composition window, and paints what the effect drew.
#pragma once

#include <string>
#include <vector>

#include "HostApplication.h"
#include "RenderOptions.h"

namespace cli {

struct PanelOptions {
    Framework framework = Framework::OpenCL;
    std::string output = "panel.png";
    std::string composition = "panel-composition.png";  // written for the CPU framework only
    bool help = false;
};

// Throws UsageError for an unknown option, a missing or malformed value, or options that do not go together.
PanelOptions parsePanelOptions(const std::vector<std::string>& args);

// Draws the pictures in `app` and writes them, all of them or none: throws HostError (naming the plug-in's log)
// with nothing written. Returns what it reports: a line for each picture written, and where the plug-in's log is.
std::vector<std::string> writePanelPictures(host::HostApplication& app, const PanelOptions& options);

}  // namespace cli
