// quorvalline: drives the Quorvalline plug-in as its hosts do.
#include <iostream>

#include "Commands.h"
#include "HostError.h"
#include "RenderOptions.h"

namespace {

void printUsage(std::ostream& out) {
    out << "usage: quorvalline render [--input FILE] [--output FILE] [--framework opencl|metal|cuda|cpu]\n"
           "                          [--preset NAME] [--set CONTROL=VALUE]... [--time SECONDS]\n"
           "                          [--frames N] [--fps F] [--size WxH] [--png-depth 8|16]\n"
           "       quorvalline panel [--framework opencl|metal|cuda|cpu] [--output FILE] [--composition FILE]\n"
           "       quorvalline info [--plugin PATH]...\n"
           "\n"
           "  render  render a picture (by default a built-in test card of --size, 1280x720) through the plug-in\n"
           "          as After Effects does, into a PNG (default quorvalline.png). With --frames N above 1 the\n"
           "          output name holds one frame-number field such as %04d, filled with the frame's number in\n"
           "          the composition (time x fps). --framework: opencl (the Windows library on PoCL, the\n"
           "          default), metal (the macOS bundle on the Metal stand-in), cuda (the Windows library), cpu\n"
           "          (a CPU render: the plug-in's fallback). --preset: Default, Gallium, Gradient Background or\n"
           "          Super Chrome. --set takes a control by the name the panel shows (checkboxes on/off, angles\n"
           "          in degrees); CONTROL=FROM:TO animates it from the first frame to the last.\n"
           "  panel   draw what the plug-in draws itself into PNGs: its About control in the effect panel after a\n"
           "          frame (default panel.png) and, with --framework cpu, after two CPU frames, also the composition\n"
           "          window with its notice over the frame (default panel-composition.png)\n"
           "  info    load each form of the plug-in and show what it registers, and the GPU devices this host\n"
           "          can offer\n";
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        printUsage(args.empty() ? std::cerr : std::cout);
        return args.empty() ? 2 : 0;
    }
    try {
        const std::vector<std::string> rest(args.begin() + 1, args.end());
        if (args[0] == "info") return cli::infoCommand(rest);
        if (args[0] == "render") return cli::renderCommand(rest);
        if (args[0] == "panel") return cli::panelCommand(rest);
        std::cerr << "quorvalline: unknown command '" << args[0] << "'\n";
        printUsage(std::cerr);
        return 2;
    } catch (const cli::UsageError& e) {
        std::cerr << "quorvalline " << args[0] << ": " << e.what() << "\n";
        return 2;
    } catch (const host::HostError& e) {
        std::cerr << "quorvalline: " << e.what() << "\n";
        return 1;
    }
}
