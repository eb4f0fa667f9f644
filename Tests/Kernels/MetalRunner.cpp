/*
 * Runs kernels on Metal. The constructor compiles the whole text into one library. On first use of
 * each kernel name, prepare builds a compute pipeline, caches it and wraps it in a MetalLaunch.
 * The launch copies each host buffer into a new device buffer and adds one more holding the 32-bit
 * values, so a kernel with n buffers finds its values record at index n. launchAndWait binds the
 * buffers in that order and dispatches, and readBack copies them back. Launches hold the runner's
 * queue and pipeline without retaining them, so every launch must be destroyed before its runner.
 */
#include "KernelRunner.h"

#include <Metal/Metal.hpp>

#include <cstring>
#include <map>
#include <stdexcept>

namespace {

class MetalLaunch : public PreparedLaunch {
public:
    MetalLaunch(MTL::Device* device, MTL::CommandQueue* queue, MTL::ComputePipelineState* pipeline,
                const std::vector<Bytes*>& buffers, const std::vector<std::uint32_t>& values, std::uint32_t width,
                std::uint32_t height)
        : queue_(queue), pipeline_(pipeline), hostBuffers_(buffers), width_(width), height_(height) {
        // The device buffers are copies made here, so changes to a host buffer after prepare reach
        // the kernel only through a newly prepared launch.
        for (Bytes* host : buffers) deviceBuffers_.push_back(device->newBuffer(host->data(), host->size(), 0));
        // The scalar values, one record after the last buffer.
        deviceBuffers_.push_back(device->newBuffer(values.data(), values.size() * sizeof(std::uint32_t), 0));
        for (MTL::Buffer* b : deviceBuffers_) {
            if (!b) throw std::runtime_error("Metal buffer creation failed");
        }
    }
    ~MetalLaunch() override {
        for (MTL::Buffer* b : deviceBuffers_) b->release();
    }
    void launchAndWait() override {
        NS::AutoreleasePool* pool = NS::AutoreleasePool::alloc()->init();
        MTL::CommandBuffer* commands = queue_->commandBuffer();
        MTL::ComputeCommandEncoder* encoder = commands->computeCommandEncoder();
        encoder->setComputePipelineState(pipeline_);
        for (size_t i = 0; i < deviceBuffers_.size(); ++i) encoder->setBuffer(deviceBuffers_[i], 0, i);
        // The grid is rounded up to whole 16 x 16 groups: a 20 x 3 image gives 2 x 1 groups, or 32
        // x 16 threads, so kernels must ignore positions past width and height.
        encoder->dispatchThreadgroups(MTL::Size((width_ + 15) / 16, (height_ + 15) / 16, 1), MTL::Size(16, 16, 1));
        encoder->endEncoding();
        commands->commit();
        commands->waitUntilCompleted();
        // The message is copied into a std::string while the pool that holds the autoreleased
        // error text still exists. The throw comes after the release, so the pool is not left
        // open.
        const std::string failure = commands->error() ? commands->error()->localizedDescription()->utf8String() : "";
        pool->release();
        if (!failure.empty()) throw std::runtime_error("Metal command buffer failed: " + failure);
    }
    void readBack() override {
        // Only the host buffers are copied back; the values record, which is the last device
        // buffer, is never read.
        for (size_t i = 0; i < hostBuffers_.size(); ++i) {
            std::memcpy(hostBuffers_[i]->data(), deviceBuffers_[i]->contents(), hostBuffers_[i]->size());
        }
    }

private:
    MTL::CommandQueue* queue_;
    MTL::ComputePipelineState* pipeline_;
    std::vector<Bytes*> hostBuffers_;
    std::vector<MTL::Buffer*> deviceBuffers_;
    std::uint32_t width_, height_;
};

class MetalRunner : public KernelRunner {
public:
    explicit MetalRunner(const char* text) {
        device_ = MTL::CreateSystemDefaultDevice();
        queue_ = device_->newCommandQueue();
        NS::AutoreleasePool* pool = NS::AutoreleasePool::alloc()->init();
        NS::Error* error = nullptr;
        library_ = device_->newLibrary(NS::String::string(text), nullptr, &error);
        const std::string diagnostics = error ? error->localizedDescription()->utf8String() : "";
        pool->release();
        if (!library_) throw std::runtime_error("Metal library failed:\n" + diagnostics);
        // A library that compiled but reported messages, such as warnings, is refused as well.
        if (!diagnostics.empty()) throw std::runtime_error("Metal library compiled with messages:\n" + diagnostics);
    }
    ~MetalRunner() override {
        for (auto& entry : pipelines_) entry.second->release();
        library_->release();
        queue_->release();
        device_->release();
    }
    const char* framework() const override { return "Metal"; }
    std::unique_ptr<PreparedLaunch> prepare(const std::string& name, const std::vector<Bytes*>& buffers,
                                            const std::vector<std::uint32_t>& values, std::uint32_t width,
                                            std::uint32_t height) override {
        // Calling count before operator[] keeps a cache miss from inserting an empty entry.
        MTL::ComputePipelineState* pipeline = pipelines_.count(name) ? pipelines_[name] : nullptr;
        if (!pipeline) {
            NS::AutoreleasePool* pool = NS::AutoreleasePool::alloc()->init();
            MTL::Function* function = library_->newFunction(NS::String::string(name.c_str()));
            NS::Error* error = nullptr;
            if (function) pipeline = device_->newComputePipelineState(function, &error);
            if (function) function->release();
            pool->release();
            // Reached when the library has no function of that name or pipeline creation failed;
            // in either case nothing is cached.
            if (!pipeline) throw std::runtime_error("No Metal pipeline for " + name);
            pipelines_[name] = pipeline;
        }
        return std::make_unique<MetalLaunch>(device_, queue_, pipeline, buffers, values, width, height);
    }

private:
    MTL::Device* device_ = nullptr;
    MTL::CommandQueue* queue_ = nullptr;
    MTL::Library* library_ = nullptr;
    std::map<std::string, MTL::ComputePipelineState*> pipelines_;
};

}  // namespace

std::unique_ptr<KernelRunner> makeMetalRunner(const char* text) {
    return std::make_unique<MetalRunner>(text);
}
