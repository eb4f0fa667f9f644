// Started by a render in place of the C++ compiler (QV_METAL_CXX): writes the signal state it began with, the SigBlk
// and SigIgn lines of /proc/self/status, into the file that QV_SIGNAL_STATE_RECORD names, then becomes the compiler
// (c++) with the same arguments. Unlike a shell script (dash clears its signal mask as it starts), it reads the state
// before anything can change it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

int main(int, char** argv) {
    const char* record = std::getenv("QV_SIGNAL_STATE_RECORD");
    std::FILE* status = std::fopen("/proc/self/status", "r");
    std::FILE* out = record ? std::fopen(record, "w") : nullptr;
    if (!status || !out) return 126;
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, "SigBlk:", 7) == 0 || std::strncmp(line, "SigIgn:", 7) == 0) std::fputs(line, out);
    }
    std::fclose(status);
    if (std::fclose(out) != 0) return 126;
    argv[0] = const_cast<char*>("c++");
    ::execvp(argv[0], argv);
    return 127;
}
