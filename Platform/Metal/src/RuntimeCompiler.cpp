#include "RuntimeCompiler.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <utility>
#include <vector>

extern char** environ;

namespace qvmetal {
namespace {

constexpr const char* kSourceName = "program_source";
constexpr const char* kUnitName = "library.cpp";

// A file in memory that the compiler reads or writes by its path /proc/self/fd/N, which it inherits: a compile keeps
// nothing in a folder, so one that a signal ends leaves nothing behind.
class MemoryFile {
public:
    explicit MemoryFile(const char* name) : fd_(memfd_create(name, MFD_CLOEXEC)) {}
    ~MemoryFile() {
        if (fd_ >= 0) close(fd_);
    }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    bool ok() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }
    bool write(const std::string& text) {
        for (size_t at = 0; at < text.size();) {
            const ssize_t written = pwrite(fd_, text.data() + at, text.size() - at, off_t(at));
            if (written <= 0) return false;
            at += size_t(written);
        }
        return true;
    }
    std::string read() const {
        std::string text;
        char buffer[4096];
        ssize_t got = 0;
        for (off_t at = 0; (got = pread(fd_, buffer, sizeof buffer, at)) > 0; at += got) text.append(buffer, size_t(got));
        return text;
    }
    // Hands the descriptor over: the caller closes it.
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// The folder of the stand-in's own headers (metal_stdlib), which the build puts beside its library.
std::string headerFolder() {
    Dl_info library{};
    if (!dladdr(reinterpret_cast<void*>(&compileMetalSource), &library) || !library.dli_fname) return "";
    return (std::filesystem::absolute(library.dli_fname).parent_path() / "metal_include").string();
}

// Runs the compiler with its output (both streams) into `log` and the `inherited` files open under their own
// numbers; returns its exit status, or -1 with `failure` set when it could not be started.
int runCompiler(const std::vector<std::string>& args, const MemoryFile& log, const std::vector<int>& inherited,
                std::string& failure) {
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
    for (const int fd : inherited) posix_spawn_file_actions_adddup2(&actions, fd, fd);  // clears close-on-exec
    posix_spawn_file_actions_adddup2(&actions, log.fd(), 1);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // In a process group of its own: a Ctrl-C or a signal to the caller's group does not cut the compiler off half
    // way, where it could leave its own temporary files behind. Orphaned, it finishes and removes them itself.
    // It starts as any program expects, whatever its caller blocks or ignores: no signal blocked, and the interrupt
    // signals and SIGPIPE at their defaults.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&signals, signal);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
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

// The compiler's messages as a Metal compiler gives them: files by their names (`names`: path, then name) and
// positions relative to them, context lines about include chains and enclosing functions left out.
std::string cleanDiagnostics(const std::string& log, const std::vector<std::pair<std::string, std::string>>& names) {
    std::istringstream in(log);
    std::string line, out;
    while (std::getline(in, line)) {
        for (const auto& [path, name] : names) {
            for (size_t at = 0; (at = line.find(path, at)) != std::string::npos;) {
                const size_t end = at + path.size();
                if (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end]))) {
                    at = end;  // /proc/self/fd/1 in /proc/self/fd/12
                    continue;
                }
                line.replace(at, path.size(), name);
                at += name.size();
            }
        }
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

    MemoryFile sourceFile(kSourceName), unitFile(kUnitName), libraryFile("library.so"), log("compiler.log");
    if (!sourceFile.ok() || !unitFile.ok() || !libraryFile.ok() || !log.ok()) {
        result.diagnostics = std::string("Metal stand-in: cannot make the compiler's files: ") + std::strerror(errno) + "\n";
        return result;
    }
    if (!sourceFile.write(source) ||
        !unitFile.write("#include \"" + sourceFile.path() + "\"\n" + generateKernelEntries(scan.kernels))) {
        result.diagnostics = "Metal stand-in: cannot write the compiler's input\n";
        return result;
    }

    const std::string headers = headerFolder();
    const char* cxx = std::getenv("QV_METAL_CXX");
    const std::vector<std::string> args = {
        cxx && *cxx ? cxx : "c++", "-std=c++17", "-pipe", "-O2", "-fno-math-errno", "-shared", "-fPIC",
        "-fvisibility=hidden", "-Wall", "-Wno-attributes", "-fno-diagnostics-show-line-numbers",
        "-fdiagnostics-color=never", "-I", headers, "-o", libraryFile.path(), "-x", "c++", unitFile.path(), "-x", "none",
        "-lm"};
    std::string failure;
    const int status = runCompiler(args, log, {sourceFile.fd(), unitFile.fd(), libraryFile.fd()}, failure);
    if (status < 0) {
        result.diagnostics = "Metal stand-in: " + failure + "\n";
        return result;
    }
    std::vector<std::pair<std::string, std::string>> names = {{sourceFile.path(), kSourceName},
                                                              {unitFile.path(), kUnitName}};
    if (!headers.empty()) names.emplace_back(headers + "/", "");
    result.diagnostics = cleanDiagnostics(log.read(), names);
    if (status != 0) {
        if (result.diagnostics.empty()) result.diagnostics = "Metal stand-in: the compiler failed without a message\n";
        return result;
    }

    // Loaded by its path, which stays this module's alone while the module keeps the file open.
    void* handle = dlopen(libraryFile.path().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        result.diagnostics += std::string("Metal stand-in: cannot load the compiled library: ") + dlerror() + "\n";
        return result;
    }
    auto module = std::make_shared<CompiledModule>(handle, libraryFile.release());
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
    close(file_);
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
