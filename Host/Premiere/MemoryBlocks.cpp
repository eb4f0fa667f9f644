/*
 * Tracks handed-out blocks in a mutex-guarded map from address to owning buffer and size. Erasing
 * an entry frees its block, so size and dispose recognise only addresses that allocate returned.
 */
#include "MemoryBlocks.h"

#include <new>

namespace host {

char* MemoryBlocks::allocate(uint32_t size, bool clear) {
    // Nothrow new yields null rather than throwing, and the trailing () zeroes the bytes.
    std::unique_ptr<char[]> block(clear ? new (std::nothrow) char[size]() : new (std::nothrow) char[size]);
    if (!block) return nullptr;
    char* pointer = block.get();
    std::lock_guard<std::mutex> lock(mutex_);
    blocks_.emplace(pointer, std::make_pair(std::move(block), size));
    return pointer;
}

uint32_t MemoryBlocks::size(const char* block) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = blocks_.find(block);
    return found == blocks_.end() ? 0 : found->second.second;
}

bool MemoryBlocks::dispose(char* block) {
    std::lock_guard<std::mutex> lock(mutex_);
    return blocks_.erase(block) == 1;
}

size_t MemoryBlocks::alive() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return blocks_.size();
}

}  // namespace host
