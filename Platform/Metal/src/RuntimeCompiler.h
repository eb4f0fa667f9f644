#ifndef QV_METAL_RUNTIME_COMPILER_H
#define QV_METAL_RUNTIME_COMPILER_H

#include "KernelSignatures.h"

#include <map>
#include <memory>
#include <string>

namespace qvmetal {

// Runs the kernel over the thread positions [x0, x1) x [y0, y1), buffers by binding index.
using KernelEntry = void (*)(void* const* buffers, unsigned x0, unsigned y0, unsigned x1, unsigned y1);

struct CompiledKernel {
    KernelSignature signature;
    KernelEntry entry = nullptr;
};

// A loaded library module and the open file it was loaded from; unloaded when the last holder lets go.
class CompiledModule {
public:
    CompiledModule(void* handle, int file) : handle_(handle), file_(file) {}
    ~CompiledModule();
    CompiledModule(const CompiledModule&) = delete;
    CompiledModule& operator=(const CompiledModule&) = delete;

    std::map<std::string, CompiledKernel> kernels;

private:
    void* handle_;
    int file_;
};

struct CompileResult {
    std::shared_ptr<CompiledModule> module;   // null when the compile failed
    std::string diagnostics;                  // the compiler's messages, errors and warnings
};

// Compiles Metal source text with the system C++ compiler ($QV_METAL_CXX, else c++) against
// the stand-in's metal_stdlib and loads it. A source compiled before in this process is
// answered from memory, with the diagnostics it had.
CompileResult compileMetalSource(const std::string& source);

}  // namespace qvmetal

#endif
