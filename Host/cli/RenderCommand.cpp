#include <cmath>
#include <cstdio>

#include "Commands.h"
#include "ControlSettings.h"
#include "OutputFiles.h"
#include "PluginOutput.h"
#include "PluginSession.h"
#include "Progress.h"
#include "Render/ImageFiles.h"
#include "Render/TestCard.h"

namespace cli {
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
