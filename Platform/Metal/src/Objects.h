/*
 * Declares the objects behind Metal's public classes: device, function, library, pipeline, buffer,
 * command buffer, encoder and queue. Functions, libraries and pipelines share a CompiledModule
 * through shared_ptr, so compiled code stays loaded while any of them holds it. An encoder keeps a
 * pipeline and up to kMaxBufferBindings bindings, and a Dispatch holds the same kind of state with
 * its group and thread sizes. A queue and the command buffers made from it share one QueueState,
 * whose worker thread takes retained command buffers from its pending deque.
 */
#ifndef QV_METAL_OBJECTS_H
#define QV_METAL_OBJECTS_H

// The stand-in's objects behind the public classes.

#include "RuntimeCompiler.h"

#include <Metal/Metal.hpp>

#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace qvmetal {

// Binding indices run from 0 to 30, the size of every bindings array below.
constexpr unsigned kMaxBufferBindings = 31;
constexpr NS::UInteger kMaxThreadsPerThreadgroup = 1024;

class DeviceObject final : public MTL::Device {
public:
    // These are atomics, so one thread can set them while another reads them without a data race.
    std::atomic<bool> failBuffers{false};
    std::atomic<bool> failPipelines{false};
    std::atomic<bool> failCommandBuffers{false};
};

class FunctionObject final : public MTL::Function {
public:
    // Releases name on destruction, so the object owns one reference to it.
    ~FunctionObject() override { name->release(); }
    NS::String* name = nullptr;
    std::shared_ptr<CompiledModule> module;
    // Points into module's kernels map; holding module beside it keeps that entry alive as long as
    // this object.
    const CompiledKernel* kernel = nullptr;
};

class LibraryObject final : public MTL::Library {
public:
    // Each of these objects owns one device reference and drops it when destroyed.
    ~LibraryObject() override { device->release(); }
    MTL::Device* device = nullptr;
    std::shared_ptr<CompiledModule> module;
};

class PipelineObject final : public MTL::ComputePipelineState {
public:
    ~PipelineObject() override { device->release(); }
    MTL::Device* device = nullptr;
    std::shared_ptr<CompiledModule> module;
    const CompiledKernel* kernel = nullptr;
};

class BufferObject final : public MTL::Buffer {
public:
    ~BufferObject() override { device->release(); }
    MTL::Device* device = nullptr;
    std::vector<unsigned char> bytes;
};

// A buffer binding as recorded: a buffer (retained) and offset, or a copy of bytes.
struct Binding {
    MTL::Buffer* buffer = nullptr;
    NS::UInteger offset = 0;
    std::shared_ptr<std::vector<unsigned char>> bytes;
};

struct Dispatch {
    PipelineObject* pipeline = nullptr;   // retained
    std::array<Binding, kMaxBufferBindings> bindings;
    MTL::Size groups;
    MTL::Size threadsPerGroup;
};

struct QueueState;

class CommandBufferObject final : public MTL::CommandBuffer {
public:
    ~CommandBufferObject() override;
    void run();                      // on the queue's thread
    void finish(NS::Error* error);   // error retained, may be null

    // Shared ownership keeps the queue's mutex, deque and worker alive for as long as this command
    // buffer exists, even after its QueueObject is gone.
    std::shared_ptr<QueueState> queue;
    DeviceObject* device = nullptr;
    std::vector<Dispatch> dispatches;
    std::mutex mutex;
    std::condition_variable done;
    MTL::CommandBufferStatus state = MTL::CommandBufferStatusNotEnqueued;
    NS::Error* failure = nullptr;
};

class EncoderObject final : public MTL::ComputeCommandEncoder {
public:
    ~EncoderObject() override;
    CommandBufferObject* commandBuffer = nullptr;   // retained
    PipelineObject* pipeline = nullptr;             // retained
    std::array<Binding, kMaxBufferBindings> bindings;
    bool ended = false;
};

// What a queue's thread works on; shared with the command buffers made from the queue.
struct QueueState {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<CommandBufferObject*> pending;   // retained
    bool closing = false;
    std::thread worker;
    MTL::Device* device = nullptr;
};

class QueueObject final : public MTL::CommandQueue {
public:
    ~QueueObject() override;
    // Shared with every command buffer made from this queue, so the state can outlive the
    // QueueObject.
    std::shared_ptr<QueueState> state;
};

void retainBinding(Binding& binding);
void releaseBinding(Binding& binding);

}  // namespace qvmetal

#endif
