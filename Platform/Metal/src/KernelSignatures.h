#ifndef QV_METAL_KERNEL_SIGNATURES_H
#define QV_METAL_KERNEL_SIGNATURES_H

#include <string>
#include <vector>

namespace qvmetal {

// Where a kernel argument comes from at dispatch.
struct ArgumentBinding {
    enum Kind { Buffer, ThreadPositionInGrid } kind;
    unsigned index;   // buffer index for Kind::Buffer
};

struct KernelSignature {
    std::string name;
    std::vector<ArgumentBinding> arguments;
};

struct SignatureScan {
    std::vector<KernelSignature> kernels;
    // Non-empty when a kernel argument has no binding the stand-in understands: a compiler
    // message ("program_source:line:column: error: ...", then the source line).
    std::string diagnostics;
};

// Finds every `kernel void name(...)` in Metal source text and the binding of each argument
// ([[buffer(n)]] or [[thread_position_in_grid]]).
SignatureScan scanKernelSignatures(const std::string& source);

// C++ that follows the source in the compiled module: one exported entry per kernel,
// `qv_metal_entry_<name>`, running the kernel over a rectangle of thread positions.
std::string generateKernelEntries(const std::vector<KernelSignature>& kernels);

const char* entrySymbolPrefix();

}  // namespace qvmetal

#endif
