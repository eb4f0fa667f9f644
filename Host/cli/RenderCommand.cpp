#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "Commands.h"
#include "ControlSettings.h"
#include "OutputFiles.h"
#include "PluginSession.h"
#include "Progress.h"
#include "Render/ImageFiles.h"
#include "Render/TestCard.h"

namespace cli {
namespace {

// While it lives, what the plug-in writes to standard output (the macOS form's debug output, which its log also
// holds) is dropped, as a host without a console drops it.
class PluginOutputDropped {
public:
    PluginOutputDropped() : saved(::dup(1)) {
        std::fflush(stdout);
        const int sink = ::open("/dev/null", O_WRONLY);
        ::dup2(sink, 1);
        ::close(sink);
    }
    ~PluginOutputDropped() {
        std::fflush(stdout);
        ::dup2(saved, 1);
        ::close(saved);
    }
    PluginOutputDropped(const PluginOutputDropped&) = delete;
    PluginOutputDropped& operator=(const PluginOutputDropped&) = delete;

private:
    int saved;
};

// A message the plug-in asked the host to show, shown as the host shows it.
void showPluginMessage(const host::FrameResult& result) {
    if (!(result.outFlags & PF_OutFlag_DISPLAY_ERROR_MESSAGE) || result.returnMessage.empty()) return;
    std::fprintf(stderr, "Quorvalline says:\n");
    std::string line;
    for (const char c : result.returnMessage + "\n") {
        if (c == '\n' || c == '\r') {
            std::fprintf(stderr, "  %s\n", line.c_str());
            line.clear();
        } else {
            line += c;
        }
    }
}

}  // namespace

int renderCommand(const std::vector<std::string>& args) {
    const RenderOptions options = parseRenderOptions(args);
    const host::Image input =
        options.input ? host::readImage(*options.input) : host::makeTestCard(options.width, options.height);
    const long firstFrame = std::lround(options.time * options.fps);
    OutputFiles outputs(options.output, firstFrame);

    std::string logPath;
    {
        PluginOutputDropped quiet;
        host::HostApplication app(options.premiere ? host::HostMode::Premiere : host::HostMode::AfterEffects);
        PluginSession session(app, options.framework);
        logPath = session.logPath();
        try {
            const double lastSeconds = options.time + (options.frames - 1) / options.fps;
            if (options.preset) applyPreset(session, *options.preset);
            applySettings(session, options.settings, options.time, lastSeconds);

            Progress progress(options.frames, stderr);
            host::FrameSettings frame;
            frame.framesPerSecond = options.fps;
            frame.onGPU = session.onGPU();
            for (int i = 0; i < options.frames; ++i) {
                frame.seconds = options.time + i / options.fps;
                const host::FrameResult result = session.render(input, frame);
                showPluginMessage(result);
                outputs.write(result.output, firstFrame + i, options.pngDepth);
                progress.frameDone();
            }
            outputs.commit();
            progress.finish(outputs.described() + " (" + std::to_string(input.width) + "x" +
                            std::to_string(input.height) + ", " + frameworkName(options.framework) +
                            (options.premiere ? ", Premiere Pro" : "") + ")");
        } catch (const host::HostError& e) {
            throw host::HostError(std::string(e.what()) + " (the plug-in's log: " + logPath + ")");
        }
    }
    std::fprintf(stderr, "the plug-in's log: %s\n", logPath.c_str());
    return 0;
}

}  // namespace cli
