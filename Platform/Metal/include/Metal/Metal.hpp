#ifndef QV_METAL_HPP
#define QV_METAL_HPP

// The Metal stand-in: a CPU "device" whose libraries are compiled from Metal source text by
// the system C++ compiler at run time (against the stand-in's own metal_stdlib) and whose
// compute pipelines run threadgroups on a thread pool. Buffers are host memory.
//
// Command buffers of one queue run in commit order on the queue's own thread; commit()
// returns at once. waitUntilCompleted() on a command buffer returns when it and every
// command buffer committed before it on the same queue have run.

#include <Foundation/Foundation.hpp>

namespace MTL {

using NS::Integer;
using NS::UInteger;

struct Size {
    Size() = default;
    Size(UInteger w, UInteger h, UInteger d) : width(w), height(h), depth(d) {}
    static Size Make(UInteger w, UInteger h, UInteger d) { return Size(w, h, d); }
    UInteger width = 0;
    UInteger height = 0;
    UInteger depth = 0;
};

using ResourceOptions = UInteger;
constexpr ResourceOptions ResourceStorageModeShared = 0;
constexpr ResourceOptions ResourceCPUCacheModeDefaultCache = 0;

enum LibraryError : Integer {
    LibraryErrorUnsupported = 1,
    LibraryErrorInternal = 2,
    LibraryErrorCompileFailure = 3,
    LibraryErrorCompileWarning = 4,
};

enum CommandBufferError : Integer {
    CommandBufferErrorNone = 0,
    CommandBufferErrorInternal = 1,
    CommandBufferErrorInvalidResource = 9,
};

enum CommandBufferStatus : UInteger {
    CommandBufferStatusNotEnqueued = 0,
    CommandBufferStatusEnqueued = 1,
    CommandBufferStatusCommitted = 2,
    CommandBufferStatusScheduled = 3,
    CommandBufferStatusCompleted = 4,
    CommandBufferStatusError = 5,
};

// Faults a test can switch on for one device.
enum class StandInFault {
    BufferCreation,      // newBuffer returns null
    PipelineCreation,    // newComputePipelineState fails with an error
    CommandBufferError,  // committed command buffers hold an error at once and run nothing
};

class Device;

class QV_METAL_API CompileOptions : public NS::Referencing<CompileOptions> {
public:
    static CompileOptions* alloc();
    CompileOptions* init();

protected:
    CompileOptions() = default;
};

class QV_METAL_API Function : public NS::Referencing<Function> {
public:
    NS::String* name() const;

protected:
    Function() = default;
};

class QV_METAL_API Library : public NS::Referencing<Library> {
public:
    // The kernel function of that name, or null.
    Function* newFunction(const NS::String* name);
    Device* device() const;

protected:
    Library() = default;
};

class QV_METAL_API ComputePipelineState : public NS::Referencing<ComputePipelineState> {
public:
    Device* device() const;
    UInteger maxTotalThreadsPerThreadgroup() const;
    UInteger threadExecutionWidth() const;

protected:
    ComputePipelineState() = default;
};

class QV_METAL_API Buffer : public NS::Referencing<Buffer> {
public:
    void* contents();
    UInteger length() const;
    Device* device() const;

protected:
    Buffer() = default;
};

class QV_METAL_API ComputeCommandEncoder : public NS::Referencing<ComputeCommandEncoder> {
public:
    void setComputePipelineState(const ComputePipelineState* state);
    void setBuffer(const Buffer* buffer, UInteger offset, UInteger index);
    void setBytes(const void* bytes, UInteger length, UInteger index);
    void dispatchThreadgroups(Size threadgroupsPerGrid, Size threadsPerThreadgroup);
    void endEncoding();

protected:
    ComputeCommandEncoder() = default;
};

class QV_METAL_API CommandBuffer : public NS::Referencing<CommandBuffer> {
public:
    // An autoreleased encoder recording into this command buffer.
    ComputeCommandEncoder* computeCommandEncoder();
    void commit();
    void waitUntilCompleted();
    CommandBufferStatus status() const;
    // The error that stopped this command buffer, or null.
    NS::Error* error() const;

protected:
    CommandBuffer() = default;
};

class QV_METAL_API CommandQueue : public NS::Referencing<CommandQueue> {
public:
    // An autoreleased command buffer.
    CommandBuffer* commandBuffer();
    Device* device() const;

protected:
    CommandQueue() = default;
};

class QV_METAL_API Device : public NS::Referencing<Device> {
public:
    NS::String* name() const;

    // Compiles Metal source text. Failure: null, and *error describes the compiler's
    // messages. Success with compiler warnings: a library, and *error holds the warnings.
    Library* newLibrary(const NS::String* source, const CompileOptions* options, NS::Error** error);
    ComputePipelineState* newComputePipelineState(const Function* function, NS::Error** error);
    CommandQueue* newCommandQueue();
    Buffer* newBuffer(UInteger length, ResourceOptions options);
    Buffer* newBuffer(const void* bytes, UInteger length, ResourceOptions options);

    void setStandInFault(StandInFault fault, bool enabled);

protected:
    Device() = default;
};

// A new device (owned by the caller).
QV_METAL_API Device* CreateSystemDefaultDevice();

}  // namespace MTL

#endif  // QV_METAL_HPP
