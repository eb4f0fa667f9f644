// `quorvalline info`: what each form of the plug-in registers, its property list and the controls it adds when a
// host sets it up; then the GPU devices the host can offer.
#pragma once

#include <string>
#include <vector>

#include "Arguments.h"
#include "HostApplication.h"

namespace cli {

struct InfoOptions {
    bool help = false;
    std::vector<std::string> plugins;  // the modules to load: by default both forms beside the program
};

// Throws UsageError for an unknown option or a --plugin without its path.
InfoOptions parseInfoOptions(const std::vector<std::string>& args);

// Loads each module in `app` and prints what it registers, its property list and its controls; throws HostError
// when a module cannot be loaded or the effect's set-up fails.
void printPlugins(host::HostApplication& app, const std::vector<std::string>& plugins);

}  // namespace cli
