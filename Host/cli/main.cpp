// quorvalline: drives the Quorvalline plug-in as its hosts do.
#include <iostream>
#include <new>

#include "Commands.h"
#include "HostError.h"
#include "InterruptCleanup.h"
#include "RenderOptions.h"
#include "ShownText.h"
#include "StandardOutput.h"
#include "StandardStreams.h"

namespace {

// The commands, each with its usage: what a bare --help prints.
void printUsage(std::ostream& out) {
    cli::printRenderUsage(out);
    out << "\n";
    cli::printPanelUsage(out);
    out << "\n";
    cli::printInfoUsage(out);
}

// A bare --help: the commands, each with its usage, on standard output.
int helpCommand() {
    printUsage(std::cout);
    cli::finishStandardOutput();
    return 0;
}

// Every error is said one way, whether the command line or the run failed; the status tells which.
int failure(int status, const std::string& message) {
    std::cerr << "quorvalline: " << message << "\n";
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        // First, before any thread starts or any module loads: they all keep the interrupt signals blocked.
        cli::InterruptCleanup::install();
        cli::installCheckedStandardOutput();  // sees whether standard output was closed at the start
        cli::prepareStandardStreams();
        const std::vector<std::string> args(argv + 1, argv + argc);
        if (args.empty()) {
            printUsage(std::cerr);
            return 2;
        }
        if (args[0] == "--help" || args[0] == "-h") return helpCommand();
        const std::vector<std::string> rest(args.begin() + 1, args.end());
        if (args[0] == "info") return cli::infoCommand(rest);
        if (args[0] == "render") return cli::renderCommand(rest);
        if (args[0] == "panel") return cli::panelCommand(rest);
        const int status = failure(2, "unknown command " + host::quoted(args[0]));
        printUsage(std::cerr);
        return status;
    } catch (const cli::StandardOutputReaderGone&) {
        return 1;
    } catch (const cli::UsageError& e) {
        return failure(2, e.what());
    } catch (const std::bad_alloc&) {
        return failure(1, "out of memory");
    } catch (const std::exception& e) {
        return failure(1, e.what());
    } catch (...) {
        return failure(1, "an unknown failure");
    }
}
