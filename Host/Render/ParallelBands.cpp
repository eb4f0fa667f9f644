/*
 * Splits [0, count) into at most one band per core. A thread starts for every band but the first,
 * the first runs on the caller's thread, and then the others are joined.
 */
#include "ParallelBands.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

namespace host {

void forEachBand(size_t count, size_t grain, const std::function<void(size_t first, size_t end)>& work) {
    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const size_t bands = std::min(cores, std::max<size_t>(1, count / std::max<size_t>(grain, 1)));
    // With count 1000, grain 64 and 8 cores there are 15 bands' worth, capped at 8, so each band
    // is 125 long and the threads take 125..1000.
    const size_t perBand = (count + bands - 1) / bands;
    std::vector<std::thread> threads;
    for (size_t first = perBand; first < count; first += perBand) {
        const size_t end = std::min(count, first + perBand);
        try {
            threads.emplace_back(work, first, end);
        } catch (const std::system_error&) {
            work(first, end);
        }
    }
    work(0, std::min(count, perBand));
    for (std::thread& thread : threads) thread.join();
}

}  // namespace host
