// Linked into the test programs that build OpenCL programs while they point HOME into temporary folders. PoCL
// chooses its kernel cache folder from HOME when the OpenCL platform is first touched; once that folder is gone, a
// later test in the same process finds its builds failing. So, before any test runs, the cache gets a folder of the
// process's own, removed when the process ends. It is not the user's cache: PoCL keys a cached build, its build
// log included, by the preprocessed text, so a build of that text with other warnings elsewhere would change what a
// test reads of the log.
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class ProcessPoclCache {
public:
    ProcessPoclCache() {
        if (std::getenv("POCL_CACHE_DIR")) return;
        std::string pattern = (std::filesystem::temp_directory_path() / "qvtest-pocl-XXXXXX").string();
        if (!mkdtemp(pattern.data())) return;
        folder_ = pattern;
        setenv("POCL_CACHE_DIR", folder_.c_str(), 1);
    }
    ~ProcessPoclCache() {
        std::error_code ignored;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
    }

private:
    std::string folder_;
};

const ProcessPoclCache processPoclCache;

}  // namespace
