/*
 * Implements the device and the simple accessors of libraries, functions, pipelines and buffers.
 * Each library, pipeline and buffer retains the device that made it. newLibrary compiles source
 * through compileMetalSource. newFunction looks a kernel up in the library's module, and a
 * pipeline takes that function's module and kernel pointer. Fault flags set through
 * setStandInFault make buffer and pipeline creation fail, and make commit fail command buffers.
 */
#include "Objects.h"

#include <cstring>

namespace MTL {
using namespace qvmetal;

namespace {

// This cast holds because the only way to get a device is CreateSystemDefaultDevice, which makes a
// DeviceObject.
DeviceObject* impl(Device* d) {
    return static_cast<DeviceObject*>(d);
}

// A concrete type is needed because CompileOptions has a protected constructor. newLibrary ignores
// the options.
class CompileOptionsObject final : public CompileOptions {};

}  // namespace

Device* CreateSystemDefaultDevice() {
    return new DeviceObject;
}

NS::String* Device::name() const {
    return NS::String::string("Quorvalline Metal stand-in (CPU)");
}

void Device::setStandInFault(StandInFault fault, bool enabled) {
    switch (fault) {
        case StandInFault::BufferCreation: impl(this)->failBuffers = enabled; break;
        case StandInFault::PipelineCreation: impl(this)->failPipelines = enabled; break;
        case StandInFault::CommandBufferError: impl(this)->failCommandBuffers = enabled; break;
    }
}

Library* Device::newLibrary(const NS::String* source, const CompileOptions*, NS::Error** error) {
    // *error is cleared first, so a success without warnings leaves it null.
    if (error) *error = nullptr;
    CompileResult compiled = compileMetalSource(source ? source->utf8String() : "");
    // When there are diagnostics, a built module means they were warnings, and no module means
    // they caused the failure. Either way the error is autoreleased.
    if (!compiled.diagnostics.empty() && error) {
        *error = NS::Error::error("MTLLibraryErrorDomain",
                                  compiled.module ? LibraryErrorCompileWarning : LibraryErrorCompileFailure,
                                  compiled.diagnostics.c_str());
    }
    if (!compiled.module) {
        // A failure that produced no diagnostics still gets a generic message.
        if (error && !*error) {
            *error = NS::Error::error("MTLLibraryErrorDomain", LibraryErrorCompileFailure, "Compilation failed");
        }
        return nullptr;
    }
    auto* library = new LibraryObject;
    library->device = retain();
    // Functions and pipelines copy this module handle. kernel, a pointer into its kernel map,
    // therefore refers into the same module.
    library->module = std::move(compiled.module);
    return library;
}

ComputePipelineState* Device::newComputePipelineState(const Function* function, NS::Error** error) {
    if (error) *error = nullptr;
    // A null function and the injected fault both return null with an error in the library domain.
    // The description says which of the two caused it.
    if (!function || impl(this)->failPipelines) {
        if (error) {
            *error = NS::Error::error("MTLLibraryErrorDomain", LibraryErrorInternal,
                                      function ? "Compiler encountered an internal error (fault injected)"
                                               : "Function is null");
        }
        return nullptr;
    }
    auto* f = static_cast<const FunctionObject*>(function);
    auto* pipeline = new PipelineObject;
    pipeline->device = retain();
    pipeline->module = f->module;
    pipeline->kernel = f->kernel;
    return pipeline;
}

Buffer* Device::newBuffer(UInteger length, ResourceOptions options) {
    return newBuffer(nullptr, length, options);
}

Buffer* Device::newBuffer(const void* bytes, UInteger length, ResourceOptions) {
    // A zero length returns null, just as the fault does. Without source bytes, resize leaves the
    // buffer zero-filled.
    if (impl(this)->failBuffers || length == 0) return nullptr;
    auto* buffer = new BufferObject;
    buffer->device = retain();
    buffer->bytes.resize(length);
    if (bytes) std::memcpy(buffer->bytes.data(), bytes, length);
    return buffer;
}

CompileOptions* CompileOptions::alloc() {
    return new CompileOptionsObject;
}

CompileOptions* CompileOptions::init() {
    // Returns the same object and does nothing else.
    return this;
}

Function* Library::newFunction(const NS::String* name) {
    auto* library = static_cast<LibraryObject*>(this);
    if (!name) return nullptr;
    // Lookup is by the exact UTF-8 name the signature scan found.
    auto found = library->module->kernels.find(name->utf8String());
    if (found == library->module->kernels.end()) return nullptr;
    auto* function = new FunctionObject;
    // The function owns its own name string, made with alloc/init rather than autorelease.
    function->name = NS::String::alloc()->init(name->utf8String());
    function->module = library->module;
    function->kernel = &found->second;
    return function;
}

Device* Library::device() const {
    return static_cast<const LibraryObject*>(this)->device;
}

NS::String* Function::name() const {
    return static_cast<const FunctionObject*>(this)->name;
}

Device* ComputePipelineState::device() const {
    return static_cast<const PipelineObject*>(this)->device;
}

UInteger ComputePipelineState::maxTotalThreadsPerThreadgroup() const {
    // This is the same limit that execute enforces on every dispatch.
    return kMaxThreadsPerThreadgroup;
}

UInteger ComputePipelineState::threadExecutionWidth() const {
    return 32;
}

void* Buffer::contents() {
    // The vector is only sized in newBuffer, so this pointer stays valid for the buffer's life.
    return static_cast<BufferObject*>(this)->bytes.data();
}

UInteger Buffer::length() const {
    return static_cast<const BufferObject*>(this)->bytes.size();
}

Device* Buffer::device() const {
    return static_cast<const BufferObject*>(this)->device;
}

}  // namespace MTL
