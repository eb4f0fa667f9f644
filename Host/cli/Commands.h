// The subcommands of the quorvalline command line. Each returns the process's exit status.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace cli {

// Each answers --help with its usage on standard output.
int infoCommand(const std::vector<std::string>& args);
int renderCommand(const std::vector<std::string>& args);
int panelCommand(const std::vector<std::string>& args);

void printInfoUsage(std::ostream& out);
void printRenderUsage(std::ostream& out);
void printPanelUsage(std::ostream& out);

}  // namespace cli
