// Metal through the Metal stand-in: the system's default device and one command queue, created on first use and
// released when the host ends. A world's memory is a Metal buffer; the host reads and writes it only when every
// command buffer committed to the queue has run.
#include <Foundation/Foundation.hpp>
#include <Metal/Metal.hpp>

#include <cstring>
#include <mutex>

#include "FrameworkProvider.h"

namespace host {
namespace {

class MetalProvider final : public FrameworkProvider {
public:
    ~MetalProvider() override {
        if (queue_) queue_->release();
        if (device_) device_->release();
    }

    PF_GPU_Framework framework() const override { return PF_GPU_Framework_METAL; }
    const char* name() const override { return "Metal"; }

    std::string unavailableReason() override {
        start();
        return device_ && queue_ ? "" : "no Metal device";
    }
    A_u_long deviceCount() override {
        start();
        return device_ && queue_ ? 1 : 0;
    }
    std::string deviceName(A_u_long) override {
        start();
        if (!device_) return "";
        // The name is an autoreleased string: a pool of our own, as the caller may have none.
        NS::AutoreleasePool* pool = NS::AutoreleasePool::alloc()->init();
        std::string name = device_->name()->utf8String();
        pool->release();
        return name;
    }
    void describe(A_u_long, PF_GPUDeviceInfo& info) override {
        start();
        info.devicePV = device_;
        info.command_queuePV = queue_;
    }

    PF_Err allocate(A_u_long, size_t bytes, bool clear, void** memory) override {
        MTL::Buffer* buffer = device_->newBuffer(bytes, 0);
        if (!buffer) return PF_Err_OUT_OF_MEMORY;
        if (clear) std::memset(buffer->contents(), 0, bytes);
        *memory = buffer;
        return PF_Err_NONE;
    }
    void release(void* memory) override { static_cast<MTL::Buffer*>(memory)->release(); }

    PF_Err write(A_u_long, void* memory, const void* source, size_t bytes) override {
        finishQueuedWork();
        std::memcpy(static_cast<MTL::Buffer*>(memory)->contents(), source, bytes);
        return PF_Err_NONE;
    }
    PF_Err read(A_u_long, void* memory, void* destination, size_t bytes) override {
        finishQueuedWork();
        std::memcpy(destination, static_cast<MTL::Buffer*>(memory)->contents(), bytes);
        return PF_Err_NONE;
    }
    // A buffer's contents are in host memory: read and written where they lie.
    PF_Err map(A_u_long, void* memory, size_t, bool, void** host) override {
        finishQueuedWork();
        *host = static_cast<MTL::Buffer*>(memory)->contents();
        return PF_Err_NONE;
    }
    PF_Err unmap(A_u_long, void*, void*, size_t, bool) override { return PF_Err_NONE; }

private:
    void start() {
        std::call_once(started_, [this] {
            device_ = MTL::CreateSystemDefaultDevice();
            if (device_) queue_ = device_->newCommandQueue();
        });
    }

    // Waits until every command buffer committed so far has run: the queue runs them in order.
    void finishQueuedWork() {
        NS::AutoreleasePool* pool = NS::AutoreleasePool::alloc()->init();
        MTL::CommandBuffer* marker = queue_->commandBuffer();
        marker->commit();
        marker->waitUntilCompleted();
        pool->release();
    }

    std::once_flag started_;
    MTL::Device* device_ = nullptr;
    MTL::CommandQueue* queue_ = nullptr;
};

}  // namespace

std::unique_ptr<FrameworkProvider> makeMetalProvider() { return std::make_unique<MetalProvider>(); }

}  // namespace host
