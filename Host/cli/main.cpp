// quorvalline: drives the Quorvalline plug-in as its hosts do.
#include <iostream>
#include <new>

#include "Commands.h"
#include "HostError.h"
#include "RenderOptions.h"
#include "ShownText.h"

namespace {

void printUsage(std::ostream& out) {
    cli::printRenderUsage(out);
    out << "\n";
    cli::printPanelUsage(out);
    out << "\n";
    cli::printInfoUsage(out);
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
        std::cerr << "quorvalline: unknown command " << host::quoted(args[0]) << "\n";
        printUsage(std::cerr);
        return 2;
    } catch (const cli::UsageError& e) {
        std::cerr << "quorvalline " << args[0] << ": " << e.what() << "\n";
        return 2;
    } catch (const std::bad_alloc&) {
        std::cerr << "quorvalline: out of memory\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "quorvalline: " << e.what() << "\n";
        return 1;
    } catch (...) {
        std::cerr << "quorvalline: an unknown failure\n";
        return 1;
    }
}
