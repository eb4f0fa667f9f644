/*
 * Runs command queues, command buffers and compute encoders on the CPU. Each dispatchThreadgroups
 * call records a Dispatch that snapshots the encoder's pipeline and buffer bindings, retaining
 * each one, and appends it to the command buffer. commit moves the buffer to Committed and pushes
 * it, retained, onto the queue's pending list. One worker thread per queue takes buffers in that
 * order and runs every dispatch's threadgroups through parallelFor. finish then stores the status
 * and error under the buffer's mutex and wakes waiters. Destroying a queue sets closing and joins
 * the worker, which still runs whatever was pending.
 */
#include "Objects.h"
#include "ThreadPool.h"

#include <string>

namespace qvmetal {

// A buffer binding holds a strong reference to its buffer. Bytes bindings share their copied data
// through the shared_ptr instead.
void retainBinding(Binding& binding) {
    if (binding.buffer) binding.buffer->retain();
}

void releaseBinding(Binding& binding) {
    // Resetting the binding to its default clears the pointer, so a second release of the same
    // slot does nothing.
    if (binding.buffer) binding.buffer->release();
    binding = Binding();
}

namespace {

// Drops the references that dispatchThreadgroups took on the pipeline and on each bound buffer.
void releaseDispatch(Dispatch& dispatch) {
    if (dispatch.pipeline) dispatch.pipeline->release();
    dispatch.pipeline = nullptr;
    for (Binding& binding : dispatch.bindings) releaseBinding(binding);
}

NS::Error* commandBufferError(MTL::CommandBufferError code, const std::string& description) {
    // The retain balances the autorelease in Error::error, so the error outlives the pool it went
    // into. The command buffer owns this reference as failure and releases it in its destructor.
    return NS::Error::error("MTLCommandBufferErrorDomain", code, description.c_str())->retain();
}

// Bytes from setBytes take precedence over a buffer. Otherwise the address is contents plus
// offset, for example offset 16 gives contents + 16. With neither set, the result is null and
// counts as unbound.
void* bindingAddress(const Binding& binding) {
    if (binding.bytes) return binding.bytes->data();
    if (binding.buffer) return static_cast<unsigned char*>(binding.buffer->contents()) + binding.offset;
    return nullptr;
}

// Runs one dispatch: every threadgroup on the thread pool. Returns an error text, or "".
std::string execute(const Dispatch& dispatch) {
    if (!dispatch.pipeline || !dispatch.pipeline->kernel) return "No compute pipeline state set for the dispatch";
    const CompiledKernel& kernel = *dispatch.pipeline->kernel;
    const MTL::Size g = dispatch.groups;
    const MTL::Size t = dispatch.threadsPerGroup;
    // The limit applies to the product of all three sizes. For example, 16×16×1 is checked as 256
    // threads.
    if (t.width * t.height * t.depth > kMaxThreadsPerThreadgroup) {
        return "Threads per threadgroup exceed " + std::to_string(kMaxThreadsPerThreadgroup);
    }
    if (g.depth > 1 || t.depth > 1) return "The Metal stand-in dispatches two-dimensional grids only";

    // Indexed by buffer index, and only the indices the kernel's signature reads are filled in.
    // This check runs before the empty-grid return below, so an unbound buffer fails even when
    // nothing would run.
    void* buffers[kMaxBufferBindings] = {};
    for (const ArgumentBinding& argument : kernel.signature.arguments) {
        if (argument.kind != ArgumentBinding::Buffer) continue;
        if (argument.index >= kMaxBufferBindings || !(buffers[argument.index] = bindingAddress(dispatch.bindings[argument.index]))) {
            return "Kernel " + kernel.signature.name + " reads buffer " + std::to_string(argument.index) +
                   ", which is not bound";
        }
    }
    // A grid or threadgroup with a zero dimension has no work, and it counts as success rather
    // than an error.
    if (g.width == 0 || g.height == 0 || g.depth == 0 || t.width == 0 || t.height == 0 || t.depth == 0) return "";

    const KernelEntry entry = kernel.entry;
    // Threadgroups are numbered row by row. With g.width 4 and t 8×8, group 6 gives x0 = (6 % 4) ×
    // 8 = 16 and y0 = (6 / 4) × 8 = 8. The entry is then passed x 16 to 24 and y 8 to 16.
    parallelFor(g.width * g.height, [&](std::size_t group) {
        const unsigned x0 = static_cast<unsigned>((group % g.width) * t.width);
        const unsigned y0 = static_cast<unsigned>((group / g.width) * t.height);
        entry(buffers, x0, y0, x0 + static_cast<unsigned>(t.width), y0 + static_cast<unsigned>(t.height));
    });
    return "";
}

void queueWorker(QueueState* state) {
    for (;;) {
        CommandBufferObject* next = nullptr;
        {
            std::unique_lock<std::mutex> lock(state->mutex);
            // Sleeps until there is work or the queue is closing.
            state->wake.wait(lock, [state] { return state->closing || !state->pending.empty(); });
            // The worker only returns when the queue is closing and nothing is pending, so
            // committed buffers still run after the queue is released.
            if (state->pending.empty()) return;
            next = state->pending.front();
            state->pending.pop_front();
        }
        // Like a dispatch queue, the worker drains a pool of its own after each command buffer.
        NS::AutoreleasePool* pool = NS::AutoreleasePool::alloc()->init();
        next->run();
        // Drops the reference that commit took when it queued this buffer.
        next->release();
        pool->release();
    }
}

}  // namespace

// Releases what this command buffer owns: each dispatch's references, the stored error, and the
// device reference taken in commandBuffer().
CommandBufferObject::~CommandBufferObject() {
    for (Dispatch& dispatch : dispatches) releaseDispatch(dispatch);
    if (failure) failure->release();
    device->release();
}

void CommandBufferObject::run() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Scheduled is set under the mutex so status() never reads a half-written state.
        state = MTL::CommandBufferStatusScheduled;
    }
    // Dispatches run in the order they were recorded, each one finishing before the next starts.
    for (const Dispatch& dispatch : dispatches) {
        const std::string problem = execute(dispatch);
        if (!problem.empty()) {
            // Work after a failed dispatch is not run, as on a GPU that stops the command buffer.
            finish(commandBufferError(MTL::CommandBufferErrorInvalidResource, problem));
            return;
        }
    }
    finish(nullptr);
}

void CommandBufferObject::finish(NS::Error* error) {
    // failure and state change together under the mutex, so error() and status() agree. notify_all
    // wakes every thread blocked in waitUntilCompleted.
    std::lock_guard<std::mutex> lock(mutex);
    failure = error;
    state = error ? MTL::CommandBufferStatusError : MTL::CommandBufferStatusCompleted;
    done.notify_all();
}

// Releases the pipeline, the bindings, and the command buffer reference that computeCommandEncoder
// took.
EncoderObject::~EncoderObject() {
    if (pipeline) pipeline->release();
    for (Binding& binding : bindings) releaseBinding(binding);
    commandBuffer->release();
}

QueueObject::~QueueObject() {
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        // closing is set under the queue mutex so the worker's wait predicate cannot miss it.
        state->closing = true;
    }
    state->wake.notify_all();
    // The join returns only after the worker has run every pending buffer. Only then is the device
    // reference released.
    state->worker.join();
    state->device->release();
}

}  // namespace qvmetal

namespace MTL {
using namespace qvmetal;

CommandQueue* Device::newCommandQueue() {
    auto* queue = new QueueObject;
    // The state is shared with each command buffer, so commit can still see closing after this
    // queue object is gone. The worker gets a raw pointer, which stays valid because the
    // destructor joins the worker first.
    queue->state = std::make_shared<QueueState>();
    queue->state->device = retain();
    queue->state->worker = std::thread(queueWorker, queue->state.get());
    return queue;
}

Device* CommandQueue::device() const {
    return static_cast<const QueueObject*>(this)->state->device;
}

CommandBuffer* CommandQueue::commandBuffer() {
    auto* queue = static_cast<QueueObject*>(this);
    auto* buffer = new CommandBufferObject;
    buffer->queue = queue->state;
    // Each command buffer keeps the queue's shared state and its own device reference. It is
    // autoreleased, so without a pool on the calling thread it is reported and never released.
    buffer->device = static_cast<DeviceObject*>(queue->state->device->retain());
    return buffer->autorelease();
}

ComputeCommandEncoder* CommandBuffer::computeCommandEncoder() {
    auto* encoder = new EncoderObject;
    // The encoder retains its command buffer so its dispatches can still be appended after the
    // caller drops its reference.
    encoder->commandBuffer = static_cast<CommandBufferObject*>(retain());
    return encoder->autorelease();
}

void CommandBuffer::commit() {
    auto* self = static_cast<CommandBufferObject*>(this);
    {
        std::lock_guard<std::mutex> lock(self->mutex);
        // Only the first commit counts; a buffer that was already committed is left as it is.
        if (self->state != CommandBufferStatusNotEnqueued) return;
        self->state = CommandBufferStatusCommitted;
    }
    // With the fault switched on, the buffer ends in Error at once and is never queued.
    if (self->device->failCommandBuffers) {
        self->finish(commandBufferError(CommandBufferErrorInternal,
                                        "Internal error during command buffer execution (fault injected)"));
        return;
    }
    QueueState& queue = *self->queue;
    {
        std::lock_guard<std::mutex> lock(queue.mutex);
        if (!queue.closing) {
            // This reference is for the worker, which releases it after running the buffer.
            queue.pending.push_back(static_cast<CommandBufferObject*>(retain()));
            queue.wake.notify_one();
            return;
        }
    }
    self->finish(commandBufferError(CommandBufferErrorInternal, "The command queue was released"));
}

void CommandBuffer::waitUntilCompleted() {
    auto* self = static_cast<CommandBufferObject*>(this);
    std::unique_lock<std::mutex> lock(self->mutex);
    // Never committed means nothing to wait for. Otherwise this blocks until the buffer reaches
    // Completed or Error. Because the worker runs buffers in order, earlier queued buffers have
    // run by then.
    if (self->state == CommandBufferStatusNotEnqueued) return;
    self->done.wait(lock, [self] {
        return self->state == CommandBufferStatusCompleted || self->state == CommandBufferStatusError;
    });
}

CommandBufferStatus CommandBuffer::status() const {
    // const_cast is needed only to lock the mutex.
    auto* self = const_cast<CommandBufferObject*>(static_cast<const CommandBufferObject*>(this));
    std::lock_guard<std::mutex> lock(self->mutex);
    return self->state;
}

NS::Error* CommandBuffer::error() const {
    auto* self = const_cast<CommandBufferObject*>(static_cast<const CommandBufferObject*>(this));
    std::lock_guard<std::mutex> lock(self->mutex);
    // The error stays owned by the command buffer; the caller gets no reference of its own.
    return self->failure;
}

void ComputeCommandEncoder::setComputePipelineState(const ComputePipelineState* state) {
    auto* self = static_cast<EncoderObject*>(this);
    auto* pipeline = const_cast<PipelineObject*>(static_cast<const PipelineObject*>(state));
    // The new pipeline is retained before the old one is released. Setting the same pipeline twice
    // therefore cannot free it in between.
    if (pipeline) pipeline->retain();
    if (self->pipeline) self->pipeline->release();
    self->pipeline = pipeline;
}

void ComputeCommandEncoder::setBuffer(const Buffer* buffer, UInteger offset, UInteger index) {
    auto* self = static_cast<EncoderObject*>(this);
    // An index at or past kMaxBufferBindings is silently ignored. A null buffer leaves an empty
    // binding, which reads as unbound.
    if (index >= kMaxBufferBindings) return;
    Binding binding;
    binding.buffer = const_cast<Buffer*>(buffer);
    binding.offset = offset;
    // Retaining before releasing the slot keeps a buffer alive when it is re-bound to the same
    // index.
    retainBinding(binding);
    releaseBinding(self->bindings[index]);
    self->bindings[index] = binding;
}

void ComputeCommandEncoder::setBytes(const void* bytes, UInteger length, UInteger index) {
    auto* self = static_cast<EncoderObject*>(this);
    if (index >= kMaxBufferBindings) return;
    releaseBinding(self->bindings[index]);
    const auto* first = static_cast<const unsigned char*>(bytes);
    // The bytes are copied now, so the caller may reuse its memory right after the call.
    self->bindings[index].bytes = std::make_shared<std::vector<unsigned char>>(first, first + length);
}

void ComputeCommandEncoder::dispatchThreadgroups(Size threadgroupsPerGrid, Size threadsPerThreadgroup) {
    auto* self = static_cast<EncoderObject*>(this);
    // Dispatches after endEncoding are dropped.
    if (self->ended) return;
    Dispatch dispatch;
    dispatch.pipeline = self->pipeline;
    if (dispatch.pipeline) dispatch.pipeline->retain();
    // The bindings are copied, so later setBuffer or setBytes calls do not change this recorded
    // dispatch. Each copied buffer is retained again.
    dispatch.bindings = self->bindings;
    for (Binding& binding : dispatch.bindings) retainBinding(binding);
    dispatch.groups = threadgroupsPerGrid;
    dispatch.threadsPerGroup = threadsPerThreadgroup;
    self->commandBuffer->dispatches.push_back(dispatch);
}

void ComputeCommandEncoder::endEncoding() {
    static_cast<EncoderObject*>(this)->ended = true;
}

}  // namespace MTL
