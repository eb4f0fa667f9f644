#include "PluginOutput.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace cli {

PluginOutputDropped::PluginOutputDropped() : saved(::dup(1)) {
    std::fflush(stdout);
    const int sink = ::open("/dev/null", O_WRONLY);
    ::dup2(sink, 1);
    ::close(sink);
}

PluginOutputDropped::~PluginOutputDropped() {
    std::fflush(stdout);
    ::dup2(saved, 1);
    ::close(saved);
}

void showPluginMessage(const host::FrameResult& result) {
    if (!(result.outFlags & PF_OutFlag_DISPLAY_ERROR_MESSAGE) || result.returnMessage.empty()) return;
    std::fprintf(stderr, "Quorvalline says:\n");
    std::string line;
    for (const char c : result.returnMessage + "\n") {
        if (c == '\n' || c == '\r') {
            std::fprintf(stderr, "  %s\n", line.c_str());
            line.clear();
        } else {
            line += c;
        }
    }
}

}  // namespace cli
