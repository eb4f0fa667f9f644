// The options of `quorvalline render`, read from the command line and checked before anything is loaded.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Arguments.h"

namespace cli {

enum class Framework { OpenCL, Metal, CUDA, CPU };

// One --set: a control's name and its value, or the two ends of an animation.
struct ControlSetting {
    std::string name;
    std::string from;
    std::optional<std::string> to;  // set: animate from `from` at the first frame to `to` at the last
};

struct RenderOptions {
    bool help = false;      // --help: show the usage and nothing else
    bool premiere = false;  // render as Premiere Pro does, through the GPU filter; else as After Effects does
    std::optional<std::string> input;
    std::string output = "quorvalline.png";
    Framework framework = Framework::OpenCL;
    std::optional<std::string> preset;
    std::vector<ControlSetting> settings;
    double time = 0;
    int frames = 1;
    double fps = 24;
    int width = 1280;
    int height = 720;
    bool sizeGiven = false;
    int pngDepth = 8;
};

// Throws UsageError for an unknown option, a missing or malformed value, or options that do not go together.
RenderOptions parseRenderOptions(const std::vector<std::string>& args);

// Throws UsageError for a name that is none of opencl, metal, cuda, cpu.
Framework parseFramework(const std::string& text);
const char* frameworkName(Framework framework);

}  // namespace cli
