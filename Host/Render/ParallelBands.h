// Work over a range split into bands, one band per core. Threads of its own rather than a pool's: where a thread
// cannot be started (a process short of memory or of threads), its band runs on the caller's thread instead.
#pragma once

#include <cstddef>
#include <functional>

namespace host {

// Calls work(first, end) for consecutive bands covering [0, count), bands of at least `grain`; returns when all
// have run.
void forEachBand(size_t count, size_t grain, const std::function<void(size_t first, size_t end)>& work);

}  // namespace host
