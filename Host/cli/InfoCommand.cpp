/*
 * Implements the info subcommand. It reads --plugin options, which default to the Windows and
 * macOS module paths. For each module it prints the registration, the decoded property list, and
 * the controls produced by global and parameter set-up on a fresh effect instance. It then lists
 * each GPU provider with its devices. The listing goes to standard output, while the plug-in's
 * debug output is collected and written to standard error after each batch of commands.
 */
#include "InfoCommand.h"

#include <iostream>

#include "Commands.h"
#include "ControlListing.h"
#include "EffectInstance.h"
#include "ErrorNames.h"
#include "HostError.h"
#include "PluginModule.h"
#include "PluginOutput.h"
#include "Registration.h"
#include "ShownText.h"
#include "StandardOutput.h"

namespace cli {
namespace {

std::string formName(host::PluginForm form) {
    // Any form other than Windows is shown as a macOS bundle.
    return form == host::PluginForm::Windows ? "Windows library" : "macOS bundle";
}

void printRegistration(const host::Registration& r) {
    std::cout << "  registration (result " << r.result << "):\n"
              << "    name         \"" << r.name << "\"\n"
              << "    match name   \"" << r.matchName << "\"\n"
              << "    category     \"" << r.category << "\"\n"
              << "    entry point  \"" << r.entryPoint << "\"\n"
              << "    kind         " << pipl::codeText(uint32_t(r.kind)) << "\n"
              << "    interface    " << r.interfaceVersionMajor << "." << r.interfaceVersionMinor << "\n"
              << "    reserved     " << r.reservedInfo << "\n";
}

void printPropertyList(const host::PluginModule& module) {
    const pipl::Decoded list = module.propertyList();
    // Prints the raw size, format version and property count before the per-property lines.
    std::cout << "  property list (" << module.propertyListBytes().size() << " bytes, format " << list.formatVersion
              << ", " << list.properties.size() << " properties):\n";
    // Each described line is indented under the heading; the module's byte order is passed to the
    // decoding.
    for (const std::string& line : pipl::describe(list, module.propertyListByteOrder())) {
        std::cout << "    " << line << "\n";
    }
}

// Every framework the host knows, with its devices or the reason it offers none.
void printGPUDevices(host::GPUDevices& gpu) {
    std::cout << "GPU devices this host can offer:\n";
    for (const auto& provider : gpu.providers()) {
        std::cout << "  " << provider->name() << " (framework " << provider->framework() << "): ";
        const std::string reason = provider->unavailableReason();
        // A provider with a reason is shown as unavailable, and its devices are not counted.
        if (!reason.empty()) {
            std::cout << "unavailable: " << reason << "\n";
            continue;
        }
        const A_u_long count = provider->deviceCount();
        // "1 device", otherwise "N devices", zero included.
        std::cout << count << (count == 1 ? " device" : " devices") << "\n";
        for (A_u_long device = 0; device < count; ++device) {
            std::cout << "    device " << device << "  \"" << provider->deviceName(device) << "\"\n";
        }
    }
}

// Runs the plug-in's commands with what it writes as its debug output shown on standard error, so that standard
// output holds the listing alone.
template <typename Commands>
void showingPluginOutput(Commands commands) {
    std::vector<std::string> lines;
    {
        PluginOutput output;
        commands();
        // The lines are copied out before output goes out of scope, and are written to standard
        // error only after that.
        lines = output.lines();
    }
    for (const std::string& line : lines) std::cerr << line << "\n";
}

// Sets the effect up as a host does when it is applied, and lists the controls it registers; throws HostError when
// the set-up fails, once the effect is taken down again.
void printControls(host::HostApplication& app, const host::PluginModule& module) {
    host::EffectInstance effect(app, module);
    PF_Err setup = PF_Err_NONE, params = PF_Err_NONE, setdown = PF_Err_NONE;
    // Parameter set-up runs even when global set-up fails, so both results are shown.
    showingPluginOutput([&] {
        setup = effect.globalSetup();
        params = effect.paramsSetup();
    });
    // The controls are listed whatever the set-up results; the heading gives both the parameter
    // count and how many lines are shown.
    const std::vector<std::string> lines = host::describeControls(effect.params());
    std::cout << "  controls (global set-up " << setup << ", parameter set-up " << params << ", "
              << effect.outData().num_params << " parameters, " << lines.size() << " shown):\n";
    for (const std::string& line : lines) std::cout << "  " << line << "\n";
    // Set-down always runs before any set-up failure is thrown; a nonzero result is only printed,
    // never thrown.
    showingPluginOutput([&] { setdown = effect.globalSetdown(); });
    if (setdown) std::cout << "  global set-down " << setdown << "\n";
    // A global set-up failure is reported in preference to a parameter set-up failure.
    if (setup) throw host::HostError(host::commandFailure(PF_Cmd_GLOBAL_SETUP, setup));
    if (params) throw host::HostError(host::commandFailure(PF_Cmd_PARAMS_SETUP, params));
}

}  // namespace

void printInfoUsage(std::ostream& out) {
    out << "usage: quorvalline info [--plugin PATH]...\n"
           "\n"
           "  Loads each form of the plug-in (or each module given) and shows what it registers, its property list\n"
           "  and the controls it adds, then the GPU devices this host can offer.\n";
}

InfoOptions parseInfoOptions(const std::vector<std::string>& args) {
    InfoOptions options;
    for (Arguments arguments(args); arguments.next();) {
        // Help only sets a flag; parsing continues, so an unknown option later on still throws.
        if (arguments.isHelp()) {
            options.help = true;
        } else if (arguments.option() == "--plugin") {
            options.plugins.push_back(arguments.value());
        } else {
            throw UsageError("unknown option " + host::quoted(arguments.option()));
        }
    }
    // The default modules are used only when no --plugin was given.
    if (options.plugins.empty()) options.plugins = {host::defaultWindowsModulePath(), host::defaultMacModulePath()};
    return options;
}

void printPlugins(host::HostApplication& app, const std::vector<std::string>& plugins) {
    for (const std::string& path : plugins) {
        const host::PluginModule module(path);
        std::cout << module.path() << " (" << formName(module.form()) << ")\n";
        // Registration runs against the application's basic suite, and its result is printed
        // before the property list.
        printRegistration(host::registerPlugin(module, app.basicSuite()));
        printPropertyList(module);
        printControls(app, module);
    }
}

int infoCommand(const std::vector<std::string>& args) {
    const InfoOptions options = parseInfoOptions(args);
    // Help returns before the HostApplication is built, so no plug-in is loaded.
    if (options.help) {
        printInfoUsage(std::cout);
        finishStandardOutput();
        return 0;
    }
    host::HostApplication app;
    printPlugins(app, options.plugins);
    // GPU devices are listed only after every module has been shown; an exception from a module
    // ends the command before this.
    printGPUDevices(app.gpu());
    finishStandardOutput();
    return 0;
}

}  // namespace cli
