// The subcommands of the quorvalline command line. Each returns the process's exit status.
#pragma once

#include <string>
#include <vector>

namespace cli {

int infoCommand(const std::vector<std::string>& args);
int renderCommand(const std::vector<std::string>& args);
int panelCommand(const std::vector<std::string>& args);

}  // namespace cli
