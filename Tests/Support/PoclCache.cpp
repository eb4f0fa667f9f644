// Linked into every test program: before any test runs, PoCL's kernel cache gets a folder of this process's own,
// whatever the environment named, which the programs it starts inherit and which goes when the process ends.
// - Not one cache for all tests: PoCL 3.1 fails a build ("failed to build the program") when three processes store
//   the same program in one cache at the same moment, as tests started together do.
// - Not the folder PoCL would choose from HOME: tests point HOME into temporary folders, and once such a folder is
//   gone, a later test in the same process would find its builds failing.
// - Not the user's cache: PoCL keys a cached build, its build log included, by the preprocessed text, so a build of
//   that text with other warnings elsewhere would change what a test reads of the log.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class ProcessPoclCache {
public:
    ProcessPoclCache() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qvtest-pocl-XXXXXX").string();
        if (!mkdtemp(pattern.data())) return;
        folder_ = pattern;
        setenv("POCL_CACHE_DIR", folder_.c_str(), 1);
    }
    // A forked child that exits leaves the folder to the process that made it.
    ~ProcessPoclCache() {
        std::error_code ignored;
        if (!folder_.empty() && getpid() == maker_) std::filesystem::remove_all(folder_, ignored);
    }

private:
    std::string folder_;
    pid_t maker_ = getpid();
};

const ProcessPoclCache processPoclCache;

}  // namespace
