/*
 * Reads the reference count of an OpenCL context or queue. settled() polls a count until it
 * reaches the expected value, for at most 500 waits of 10 ms (about five seconds), and then
 * returns whatever the count is.
 */
#include "OpenCLReferences.h"

#include <chrono>
#include <thread>

namespace qvtest {

cl_uint contextReferences(void* context) {
    cl_uint count = 0;
    // The query's status is ignored; if the query fails, the count stays at 0.
    clGetContextInfo(static_cast<cl_context>(context), CL_CONTEXT_REFERENCE_COUNT, sizeof(count), &count, nullptr);
    return count;
}

cl_uint queueReferences(void* queue) {
    cl_uint count = 0;
    clGetCommandQueueInfo(static_cast<cl_command_queue>(queue), CL_QUEUE_REFERENCE_COUNT, sizeof(count), &count,
                          nullptr);
    return count;
}

cl_uint settled(const std::function<cl_uint()>& count, cl_uint expected) {
    for (int wait = 0; wait < 500 && count() != expected; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return count();
}

cl_uint settledContextReferences(void* context, cl_uint expected) {
    return settled([context] { return contextReferences(context); }, expected);
}

}  // namespace qvtest
