/*
 * Runs the render command: it reads the options, then either prints the usage or makes the input
 * picture (read from a file, or a test card) and renders it through a plug-in session.
 * renderFrames applies the preset and then the --set values, renders each frame in turn on the
 * calling thread, and hands each held picture to a FramePipeline. The pipeline's callback stages
 * the frame in OutputFiles and counts it in Progress. Only after finishAll are the outputs
 * committed and the summary printed. Host errors are rethrown with the plug-in's log path, and
 * bad_alloc becomes a HostError that names the step under way.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <new>
#include <thread>

#include "Commands.h"
#include "ControlSettings.h"
#include "FramePipeline.h"
#include "InterruptCleanup.h"
#include "OutputFiles.h"
#include "PluginOutput.h"
#include "PluginSession.h"
#include "Progress.h"
#include "Render/HeldOutputs.h"
#include "Render/ImageFiles.h"
#include "Render/InputLayer.h"
#include "Render/TestCard.h"
#include "ShownText.h"
#include "StandardOutput.h"

namespace cli {
namespace {

// Width and height for messages, e.g. "1280x720".
std::string sizeText(const host::Image& picture) {
    return std::to_string(picture.width) + "x" + std::to_string(picture.height);
}

// Renders every frame through the plug-in, one after another, while earlier frames are encoded on other threads;
// puts them in place once all are staged. Returns where the plug-in's log is.
std::string renderFrames(const RenderOptions& options, const host::InputLayer& input, const std::string& size,
                         OutputFiles& outputs) {
    PluginOutput pluginOutput;
    host::HostApplication app(options.premiere ? host::HostMode::Premiere : host::HostMode::AfterEffects);
    PluginSession session(app, options.framework, pluginOutput);
    try {
        // The last frame's time; e.g. time 0, 3 frames at 24 fps gives 2/24 ≈ 0.083 s.
        // applySettings gets it with the first frame's time, the two ends of a FROM:TO animation.
        const double lastSeconds = options.time + (options.frames - 1) / options.fps;
        // The preset goes in first, so the --set values are applied after it.
        if (options.preset) applyPreset(session, *options.preset);
        applySettings(session, options.settings, options.time, lastSeconds);

        // Declared before the pipeline, so it is destroyed after it and outlives every callback
        // that counts a frame.
        Progress progress(options.frames, stderr);
        // One encoder per hardware thread, at least 1 because hardware_concurrency may report 0,
        // and never more than there are frames; e.g. 8 threads and 3 frames give 3.
        const int encoders = std::min(std::max(1, int(std::thread::hardware_concurrency())), options.frames);
        FramePipeline pipeline(encoders, heldFramesFor(input.rows().layout.bytes(), encoders),
                               [&](long index, const host::PixelRows& pixels) {
                                   outputs.stage(index, pixels, options.pngDepth);
                                   progress.frameDone();
                               });
        host::FrameSettings frame;
        frame.framesPerSecond = options.fps;
        frame.onGPU = session.onGPU();
        // Asks the session for each frame's picture as a held output, which the loop below moves
        // into the pipeline.
        frame.holdOutput = true;
        for (int i = 0; i < options.frames; ++i) {
            // The division is in double because fps is a double; e.g. time 1, fps 24, i = 12 gives
            // 1.5 s.
            frame.seconds = options.time + i / options.fps;
            host::FrameResult result = session.render(input, frame);
            showPluginMessage(result);
            // A frame without output fails as it is staged, as an empty picture does.
            if (!result.heldOutput) result.heldOutput = std::make_unique<host::HeldPicture>(host::Image());
            pipeline.hand(i, std::move(result.heldOutput));
        }
        // Waits for every staged frame, so commit never runs while an encoder is still writing.
        pipeline.finishAll();
        outputs.commit();
        progress.finish(host::escaped(outputs.described()) + " (" + size + ", " + frameworkName(options.framework) +
                        (options.premiere ? ", Premiere Pro" : "") + ")");
    } catch (const host::HostError& e) {
        const std::string logFile = session.logFile();
        const std::string log = logFile.empty() ? "" : " (the plug-in's log: " + host::escaped(logFile) + ")";
        // A PluginFailure may report running out of memory; the message then becomes, e.g., "out
        // of memory rendering 1280x720 frames: …" followed by the log path.
        const auto* failure = dynamic_cast<const PluginFailure*>(&e);
        const std::string outOfMemory =
            failure && failure->outOfMemory ? "out of memory rendering " + size + " frames: " : "";
        throw host::HostError(outOfMemory + e.what() + log);
    }
    // May be empty; the caller prints it only when it is not.
    return session.logFile();
}

}  // namespace

void printRenderUsage(std::ostream& out) {
    out << "usage: quorvalline render [--host aftereffects|premiere] [--input FILE] [--output FILE]\n"
           "                          [--framework opencl|metal|cuda|cpu] [--preset NAME] [--set CONTROL=VALUE]...\n"
           "                          [--time SECONDS] [--frames N] [--fps F] [--size WxH] [--png-depth 8|16]\n"
           "\n"
           "  Renders a picture (by default a built-in test card of --size, 1280x720) through the plug-in as After\n"
           "  Effects does (--host premiere: as Premiere Pro does, through its GPU filter) into a PNG (default\n"
           "  quorvalline.png). With --frames N above 1 the output name holds one frame-number field such as %04d,\n"
           "  filled with the frame's number in the composition (time x fps). --framework: opencl (the Windows\n"
           "  library on PoCL, the default), metal (the macOS bundle on the Metal stand-in), cuda (the Windows\n"
           "  library), cpu (a CPU render: the plug-in's fallback). --preset: Default, Gallium, Gradient Background or\n"
           "  Super Chrome. --set takes a control by the name the panel shows (checkboxes on/off, angles in\n"
           "  degrees); CONTROL=FROM:TO animates it from the first frame to the last.\n";
}

// Returns 0 on success; failures leave as exceptions (UsageError from parsing, HostError
// otherwise).
int renderCommand(const std::vector<std::string>& args) {
    const RenderOptions options = parseRenderOptions(args);
    if (options.help) {
        printRenderUsage(std::cout);
        // Checks that the usage text really reached standard output before the command reports
        // success.
        finishStandardOutput();
        return 0;
    }
    // Names the current step for the out-of-memory message; it is updated once the picture exists.
    std::string doing = options.input ? "reading the input " + host::quoted(*options.input) : "making the test card";
    try {
        host::Image picture =
            options.input ? host::readImage(*options.input) : host::makeTestCard(options.width, options.height);
        const std::string size = sizeText(picture);
        doing = "rendering " + size + " frames";
        const host::InputLayer input(std::move(picture));  // decoded once, for every frame
        // The first frame's number is time × fps rounded half away from zero; e.g. time 2 at 24
        // fps gives 48, time 0.5 at 29.97 fps gives 15.
        OutputFiles outputs({{options.output, std::lround(options.time * options.fps), options.frames}});
        const std::string logPath = renderFrames(options, input, size, outputs);
        if (!logPath.empty()) std::fprintf(stderr, "the plug-in's log: %s\n", host::escaped(logPath).c_str());
        if (const std::string note = InterruptCleanup::lateInterruptNote(); !note.empty()) {
            std::fprintf(stderr, "%s\n", note.c_str());
        }
    } catch (const std::bad_alloc&) {
        // Turns an allocation failure at any step into a HostError that says which step it was.
        throw host::HostError("out of memory " + doing);
    }
    return 0;
}

}  // namespace cli
