#include <cstdio>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <unistd.h>

#include "Arguments.h"
#include "Commands.h"
#include "ControlListing.h"
#include "EffectInstance.h"
#include "HostApplication.h"
#include "HostError.h"
#include "PluginModule.h"
#include "Registration.h"
#include "ShownText.h"

namespace cli {
namespace {

std::string formName(host::PluginForm form) {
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
    std::cout << "  property list (" << module.propertyListBytes().size() << " bytes, format " << list.formatVersion
              << ", " << list.properties.size() << " properties):\n";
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
        if (!reason.empty()) {
            std::cout << "unavailable: " << reason << "\n";
            continue;
        }
        const A_u_long count = provider->deviceCount();
        std::cout << count << (count == 1 ? " device" : " devices") << "\n";
        for (A_u_long device = 0; device < count; ++device) {
            std::cout << "    device " << device << "  \"" << provider->deviceName(device) << "\"\n";
        }
    }
}

// While it lives, what the plug-in writes to standard output (the macOS form's debug output) goes to standard
// error, so that standard output holds the listing alone.
class PluginOutputToStandardError {
public:
    PluginOutputToStandardError() : saved_(::dup(1)) {
        std::fflush(stdout);
        ::dup2(2, 1);
    }
    ~PluginOutputToStandardError() {
        std::fflush(stdout);
        ::dup2(saved_, 1);
        ::close(saved_);
    }
    PluginOutputToStandardError(const PluginOutputToStandardError&) = delete;
    PluginOutputToStandardError& operator=(const PluginOutputToStandardError&) = delete;

private:
    int saved_;
};

// Sets the effect up as a host does when it is applied, and lists the controls it registers.
void printControls(host::HostApplication& app, const host::PluginModule& module) {
    host::EffectInstance effect(app, module);
    PF_Err setup, params, setdown;
    {
        PluginOutputToStandardError quiet;
        setup = effect.globalSetup();
        params = effect.paramsSetup();
    }
    const std::vector<std::string> lines = host::describeControls(effect.params());
    std::cout << "  controls (global set-up " << setup << ", parameter set-up " << params << ", "
              << effect.outData().num_params << " parameters, " << lines.size() << " shown):\n";
    for (const std::string& line : lines) std::cout << "  " << line << "\n";
    {
        PluginOutputToStandardError quiet;
        setdown = effect.globalSetdown();
    }
    if (setdown) std::cout << "  global set-down " << setdown << "\n";
}

}  // namespace

void printInfoUsage(std::ostream& out) {
    out << "usage: quorvalline info [--plugin PATH]...\n"
           "\n"
           "  Loads each form of the plug-in (or each module given) and shows what it registers, its property list\n"
           "  and the controls it adds, then the GPU devices this host can offer.\n";
}

int infoCommand(const std::vector<std::string>& args) {
    std::vector<std::string> paths;
    for (Arguments arguments(args); arguments.next();) {
        if (arguments.isHelp()) {
            printInfoUsage(std::cout);
            return 0;
        }
        if (arguments.option() != "--plugin") {
            throw UsageError("unexpected argument " + host::quoted(arguments.option()));
        }
        paths.push_back(arguments.value());
    }
    if (paths.empty()) paths = {host::defaultWindowsModulePath(), host::defaultMacModulePath()};

    host::HostApplication app;
    for (const std::string& path : paths) {
        const host::PluginModule module(path);
        std::cout << module.path() << " (" << formName(module.form()) << ")\n";
        printRegistration(host::registerPlugin(module, app.basicSuite()));
        printPropertyList(module);
        printControls(app, module);
    }
    printGPUDevices(app.gpu());
    return 0;
}

}  // namespace cli
