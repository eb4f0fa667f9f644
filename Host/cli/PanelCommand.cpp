#include "PanelCommand.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <utility>

#include "Commands.h"
#include "Drawing/Raster.h"
#include "OutputFiles.h"
#include "OutputName.h"
#include "PluginOutput.h"
#include "PluginSession.h"
#include "Render/TestCard.h"
#include "ShownText.h"
#include "StandardOutput.h"

namespace cli {
namespace {

// The composition the CPU frames are rendered for, and the composition window shows.
constexpr int kCompositionWidth = 640;
constexpr int kCompositionHeight = 360;

std::string size(const host::Raster& raster) {
    return std::to_string(raster.width) + "x" + std::to_string(raster.height);
}

// The effect's own control in the effect panel, which it draws itself.
PF_ParamIndex aboutControl(host::ParamArray& params) {
    for (PF_ParamIndex index = 1; index < PF_ParamIndex(params.size()); ++index) {
        if (params[index].ui_flags & PF_PUI_CONTROL) return index;
    }
    throw host::HostError("the plug-in has no control of its own in the effect panel");
}

// Sends a draw event and paints what the effect drew over `raster`.
void drawInto(PluginSession& session, const host::EventSettings& event, host::Raster& raster) {
    const host::EventResult drawn = session.effect().event(event);
    session.check(PF_Cmd_EVENT, drawn.err);
    host::paint(raster, drawn.drawn);
}

// The About control, in an area of its registered size at the panel's top-left corner.
host::Raster drawAboutControl(PluginSession& session) {
    const PF_ParamIndex index = aboutControl(session.effect().params());
    const PF_ParamDef& control = session.effect().params()[index];
    if (control.ui_width <= 0 || control.ui_height <= 0) {
        throw host::HostError("the plug-in's About control has no size to draw (" + std::to_string(control.ui_width) +
                              " x " + std::to_string(control.ui_height) + ")");
    }
    host::EventSettings event;
    event.window = PF_Window_EFFECT;
    event.area = PF_EA_CONTROL;
    event.index = index;
    event.frame = PF_LRect{0, 0, control.ui_width, control.ui_height};
    host::Raster raster(0, 0, control.ui_width, control.ui_height);
    drawInto(session, event, raster);
    return raster;
}

// The composition window: the frame with what the effect draws over it.
host::Raster drawCompositionWindow(PluginSession& session, const host::Image& frame) {
    host::EventSettings event;
    event.window = PF_Window_COMP;
    event.area = PF_EA_NONE;
    event.index = 0;
    host::Raster raster(frame);
    drawInto(session, event, raster);
    return raster;
}

bool sameFile(const std::string& a, const std::string& b) {
    namespace fs = std::filesystem;
    std::error_code ignored;
    return fs::weakly_canonical(fs::absolute(a, ignored), ignored) ==
           fs::weakly_canonical(fs::absolute(b, ignored), ignored);
}

}  // namespace

PanelOptions parsePanelOptions(const std::vector<std::string>& args) {
    PanelOptions options;
    bool compositionGiven = false;
    for (Arguments arguments(args); arguments.next();) {
        const std::string& option = arguments.option();
        if (arguments.isHelp()) {
            options.help = true;
        } else if (option == "--framework") {
            options.framework = parseFramework(arguments.value());
        } else if (option == "--output") {
            options.output = arguments.value();
        } else if (option == "--composition") {
            options.composition = arguments.value();
            compositionGiven = true;
        } else {
            throw UsageError("unknown option " + host::quoted(option));
        }
    }
    // The names are checked as render's --output is; a picture is one file, never a numbered sequence.
    const std::pair<const char*, const std::string&> names[] = {{"--output", options.output},
                                                                {"--composition", options.composition}};
    for (const auto& [option, name] : names) {
        if (checkedOutputName(option, name).numbered()) {
            throw UsageError(std::string(option) + " names one picture, not a numbered sequence: " + host::quoted(name));
        }
    }
    if (options.framework != Framework::CPU && compositionGiven) {
        throw UsageError("--composition names the composition window's picture, which only --framework cpu draws");
    }
    if (options.framework == Framework::CPU && sameFile(options.output, options.composition)) {
        throw UsageError("--output and --composition name the same file");
    }
    return options;
}

namespace {

// Renders the frames, draws what the effect draws, and puts the pictures in place; says what it wrote.
std::vector<std::string> drawAndWrite(host::HostApplication& app, const PanelOptions& options, OutputFiles& files) {
    const bool cpu = options.framework == Framework::CPU;
    PluginOutput pluginOutput;
    PluginSession session(app, options.framework, pluginOutput);
    try {
        // A GPU frame names the device on the status line; the first CPU frame without a device arms the effect's
        // CPU-only notice, and the second shows it.
        const host::Image card = host::makeTestCard(kCompositionWidth, kCompositionHeight);
        host::FrameSettings frame;
        frame.onGPU = session.onGPU();
        host::FrameResult rendered;
        for (int i = 0; i < (cpu ? 2 : 1); ++i) {
            frame.seconds = i / frame.framesPerSecond;
            rendered = session.render(card, frame);
            showPluginMessage(rendered);
        }

        const host::Raster panel = drawAboutControl(session);
        std::optional<host::Raster> composition;
        if (cpu) composition = drawCompositionWindow(session, rendered.output);

        files.stage(0, panel.toImage(), 8);
        if (composition) files.stage(1, composition->toImage(), 8);
        files.commit();

        const std::string framework = frameworkName(options.framework);
        std::vector<std::string> written{"wrote " + host::escaped(files.described(0)) +
                                         " (the effect panel's About control, " + size(panel) + ", " + framework +
                                         ")"};
        if (composition) {
            written.push_back("wrote " + host::escaped(files.described(1)) + " (the composition window, " +
                              size(*composition) + ", " + framework + ")");
        }
        if (const std::string log = session.logFile(); !log.empty()) {
            written.push_back("the plug-in's log: " + host::escaped(log));
        }
        return written;
    } catch (const host::HostError& e) {
        const std::string log = session.logFile();
        throw host::HostError(std::string(e.what()) +
                              (log.empty() ? "" : " (the plug-in's log: " + host::escaped(log) + ")"));
    }
}

}  // namespace

std::vector<std::string> writePanelPictures(host::HostApplication& app, const PanelOptions& options) {
    // The About control's picture is file 0; with CPU frames the composition window's is file 1. Both go in place
    // together, or neither.
    std::vector<OutputSequence> pictures{{options.output}};
    if (options.framework == Framework::CPU) pictures.push_back({options.composition});
    OutputFiles files(pictures);
    return drawAndWrite(app, options, files);
}

void printPanelUsage(std::ostream& out) {
    out << "usage: quorvalline panel [--framework opencl|metal|cuda|cpu] [--output FILE] [--composition FILE]\n"
           "\n"
           "  Draws what the plug-in draws itself into PNGs: its About control in the effect panel after a frame\n"
           "  (default panel.png) and, with --framework cpu, after two CPU frames, also the composition window with\n"
           "  its notice over the frame (default panel-composition.png).\n";
}

int panelCommand(const std::vector<std::string>& args) {
    const PanelOptions options = parsePanelOptions(args);
    if (options.help) {
        printPanelUsage(std::cout);
        finishStandardOutput();
        return 0;
    }
    std::vector<std::string> written;
    {
        host::HostApplication app(host::HostMode::AfterEffects);
        written = writePanelPictures(app, options);
    }
    for (const std::string& line : written) std::fprintf(stderr, "%s\n", line.c_str());
    if (const std::string note = InterruptCleanup::lateInterruptNote(); !note.empty()) {
        std::fprintf(stderr, "%s\n", note.c_str());
    }
    return 0;
}

}  // namespace cli
