#include "RuntimeCompiler.h"

#include "metal_stdlib_text.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

extern char** environ;

namespace qvmetal {
namespace {

constexpr const char* kSourceName = "program_source";

bool writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A scratch folder, removed with everything in it when the compile is over.
class ScratchFolder {
public:
    ScratchFolder() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qv-metal-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data())) path_ = buffer.data();
    }
    ~ScratchFolder() {
        if (path_.empty()) return;
        for (const char* name : files_) unlink((path_ + "/" + name).c_str());
        rmdir(path_.c_str());
    }
    bool ok() const { return !path_.empty(); }
    std::string file(const char* name) {
        files_.push_back(name);
        return path_ + "/" + name;
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::vector<const char*> files_;
};

// Runs the compiler with its output (both streams) into logPath; returns its exit status, or
// -1 with `failure` set when it could not be started.
int runCompiler(const std::vector<std::string>& args, const std::string& logPath, std::string& failure) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    // Plain ASCII messages whatever the caller's locale.
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        if (std::strncmp(*e, "LC_ALL=", 7) != 0 && std::strncmp(*e, "GCC_COLORS=", 11) != 0) env.push_back(*e);
    }
    env.push_back("LC_ALL=C");
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        failure = "cannot run the compiler '" + args[0] + "': " + std::strerror(spawned);
        return -1;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status)) {
        failure = "the compiler '" + args[0] + "' stopped abnormally";
        return -1;
    }
    return WEXITSTATUS(status);
}

// The compiler's messages as a Metal compiler gives them: positions relative to
// program_source, context lines about include chains and enclosing functions left out.
std::string cleanDiagnostics(const std::string& log, const std::string& folder) {
    std::istringstream in(log);
    std::string line, out;
    const std::string prefix = folder + "/";
    while (std::getline(in, line)) {
        for (size_t at; (at = line.find(prefix)) != std::string::npos;) line.erase(at, prefix.size());
        if (line.rfind("In file included from", 0) == 0 || line.rfind("                 from", 0) == 0) continue;
        if (line.rfind(std::string(kSourceName) + ": ", 0) == 0) continue;
        out += line + '\n';
    }
    return out;
}

std::mutex cacheMutex;
std::map<std::string, CompileResult>& compiledSources() {
    static auto* cache = new std::map<std::string, CompileResult>;   // outlives every module user
    return *cache;
}

CompileResult compileUncached(const std::string& source) {
    CompileResult result;
    const SignatureScan scan = scanKernelSignatures(source);
    if (!scan.diagnostics.empty()) {
        result.diagnostics = scan.diagnostics;
        return result;
    }

    ScratchFolder folder;
    if (!folder.ok()) {
        result.diagnostics = std::string("Metal stand-in: cannot create a scratch folder: ") + std::strerror(errno) + "\n";
        return result;
    }
    const std::string sourcePath = folder.file(kSourceName);
    const std::string stdlibPath = folder.file("metal_stdlib");
    const std::string unitPath = folder.file("library.cpp");
    const std::string modulePath = folder.file("library.so");
    const std::string logPath = folder.file("compiler.log");
    if (!writeFile(sourcePath, source) || !writeFile(stdlibPath, kMetalStdlibText) ||
        !writeFile(unitPath, std::string("#include \"") + kSourceName + "\"\n" + generateKernelEntries(scan.kernels))) {
        result.diagnostics = "Metal stand-in: cannot write the compiler's input\n";
        return result;
    }

    const char* cxx = std::getenv("QV_METAL_CXX");
    const std::vector<std::string> args = {
        cxx && *cxx ? cxx : "c++", "-std=c++17", "-O2", "-fno-math-errno", "-shared", "-fPIC",
        "-fvisibility=hidden", "-Wall", "-Wno-attributes", "-fno-diagnostics-show-line-numbers",
        "-fdiagnostics-color=never", "-I", folder.path(), "-o", modulePath, unitPath, "-lm"};
    std::string failure;
    const int status = runCompiler(args, logPath, failure);
    if (status < 0) {
        result.diagnostics = "Metal stand-in: " + failure + "\n";
        return result;
    }
    result.diagnostics = cleanDiagnostics(readFile(logPath), folder.path());
    if (status != 0) {
        if (result.diagnostics.empty()) result.diagnostics = "Metal stand-in: the compiler failed without a message\n";
        return result;
    }

    void* handle = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        result.diagnostics += std::string("Metal stand-in: cannot load the compiled library: ") + dlerror() + "\n";
        return result;
    }
    auto module = std::make_shared<CompiledModule>(handle);
    for (const KernelSignature& signature : scan.kernels) {
        CompiledKernel kernel;
        kernel.signature = signature;
        kernel.entry = reinterpret_cast<KernelEntry>(
            dlsym(handle, (std::string(entrySymbolPrefix()) + signature.name).c_str()));
        if (kernel.entry) module->kernels[signature.name] = kernel;
    }
    result.module = std::move(module);
    return result;
}

}  // namespace

CompiledModule::~CompiledModule() {
    dlclose(handle_);
}

CompileResult compileMetalSource(const std::string& source) {
    {
        std::lock_guard<std::mutex> lock(cacheMutex);
        auto found = compiledSources().find(source);
        if (found != compiledSources().end()) return found->second;
    }
    CompileResult result = compileUncached(source);
    if (result.module) {
        std::lock_guard<std::mutex> lock(cacheMutex);
        compiledSources().emplace(source, result);
    }
    return result;
}

}  // namespace qvmetal
