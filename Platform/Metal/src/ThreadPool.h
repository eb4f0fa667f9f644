#ifndef QV_METAL_THREAD_POOL_H
#define QV_METAL_THREAD_POOL_H

#include <cstddef>
#include <functional>

namespace qvmetal {

// Runs body(0) ... body(count - 1) on the process's worker threads and the calling thread;
// returns when all are done. Jobs from several threads run one after another.
void parallelFor(std::size_t count, const std::function<void(std::size_t)>& body);

}  // namespace qvmetal

#endif
