// quorvalline: drives the Quorvalline plug-in as its hosts do.
#include <iostream>

#include "Commands.h"
#include "HostError.h"

namespace {

void printUsage(std::ostream& out) {
    out << "usage: quorvalline info [--plugin PATH]...\n"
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
        std::cerr << "quorvalline: unknown command '" << args[0] << "'\n";
        printUsage(std::cerr);
        return 2;
    } catch (const host::HostError& e) {
        std::cerr << "quorvalline: " << e.what() << "\n";
        return 1;
    }
}
