#include "CommandRuns.h"

#include <algorithm>
#include <cstdlib>
#include <sys/wait.h>

#include "TestSupport.h"

namespace qvtest {
namespace fs = std::filesystem;

Outcome runQuorvalline(const fs::path& folder, const std::string& arguments, const std::string& environment) {
    const std::string outFile = (folder / ".stdout").string();
    const std::string errFile = (folder / ".stderr").string();
    const std::string line = "cd '" + folder.string() + "' && HOME='" + folder.string() + "' TMPDIR='" +
                             folder.string() + "' " + environment + " " + QV_CLI + " " + arguments + " >'" +
                             outFile + "' 2>'" + errFile + "'";
    const int status = std::system(line.c_str());
    Outcome outcome{WIFEXITED(status) ? WEXITSTATUS(status) : -1, readText(outFile), readText(errFile)};
    fs::remove(outFile);
    fs::remove(errFile);
    return outcome;
}

std::vector<std::string> leftovers(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        const bool ours = name == "Vantorell" || name == "Desktop" || name == ".cache" || name == "input.png";
        if (!ours) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace qvtest
