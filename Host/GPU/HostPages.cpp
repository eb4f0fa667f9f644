/*
 * Hands out anonymous page mappings for device buffers and keeps returned blocks, matched by exact
 * size, in a bounded list for reuse. take looks for a kept block under the lock and otherwise maps
 * new pages; giveBack returns a block to the pool its owner pointer names, or unmaps it when the
 * bound would be passed.
 */
#include "HostPages.h"

#include <algorithm>
#include <cstring>
#include <sys/mman.h>

#include "Render/ParallelBands.h"

namespace host {
namespace {

constexpr size_t kClearBandBytes = size_t(2) << 20;
// What the blocks kept for reuse may take together: a few 1080p float frames (33 MB each).
constexpr size_t kKeptBytes = size_t(128) << 20;

void unmap(HostPages::Block* block) {
    ::munmap(block->start, block->bytes);
    delete block;
}

// Clears a block on every core.
void clear(void* start, size_t bytes) {
    forEachBand(bytes, kClearBandBytes,
                [start](size_t first, size_t end) { std::memset(static_cast<char*>(start) + first, 0, end - first); });
}

}  // namespace

HostPages::~HostPages() {
    // This runs only once every block taken is back, since each one out holds the pool alive, so
    // kept_ lists them all.
    for (Block* block : kept_) unmap(block);
}

HostPages::Block* HostPages::take(size_t bytes, bool clearIt) {
    Block* block = nullptr;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // Only an exact byte count is reused, so a block kept from one frame size never serves
        // another.
        const auto kept = std::find_if(kept_.begin(), kept_.end(), [&](const Block* b) { return b->bytes == bytes; });
        if (kept != kept_.end()) {
            block = *kept;
            kept_.erase(kept);
            keptBytes_ -= bytes;
        }
    }
    if (block) {
        block->owner = shared_from_this();
        if (clearIt) clear(block->start, bytes);
        return block;
    }
    void* start = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (start == MAP_FAILED) return nullptr;
    return new Block{shared_from_this(), start, bytes};  // fresh pages are all zero
}

void HostPages::giveBack(Block* block) {
    // Moving the owner out leaves a kept block ownerless, and the local pointer keeps the pool
    // alive through the lock even when this was its last reference.
    const std::shared_ptr<HostPages> owner = std::move(block->owner);
    {
        const std::lock_guard<std::mutex> lock(owner->mutex_);
        // Example: with 100 MiB kept, a 33 MB block would pass the 128 MiB bound, so it is
        // unmapped instead.
        if (owner->keptBytes_ + block->bytes <= kKeptBytes) {
            owner->kept_.push_back(block);
            owner->keptBytes_ += block->bytes;
            return;
        }
    }
    unmap(block);
}

}  // namespace host
