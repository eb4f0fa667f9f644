/*
 * Keeps each handle's block in a map keyed by the handle, all under one mutex. A call on an
 * unknown handle, an unlock with no lock held, or a dispose while locked adds to the misuse count
 * instead of failing. Blocks are zeroed when allocated and freed on dispose or when the table
 * ends.
 */
#include "HandleTable.h"

#include <cstdlib>

namespace host {

HandleTable::~HandleTable() {
    for (auto& [handle, block] : blocks_) std::free(block->data);
}

HandleTable::Block* HandleTable::find(PF_Handle handle) const {
    const auto found = blocks_.find(handle);
    return found == blocks_.end() ? nullptr : found->second.get();
}

PF_Handle HandleTable::allocate(size_t size) {
    // A zero size still gets one byte, so calloc is not asked for zero bytes; size() still reports
    // 0 for it.
    void* data = std::calloc(1, size ? size : 1);
    if (!data) return nullptr;
    auto block = std::make_unique<Block>(Block{data, size, 0});
    // The handle is the address of the heap Block's data field, which stays put when the
    // unique_ptr moves into the map.
    PF_Handle handle = &block->data;
    std::lock_guard<std::mutex> guard(mutex_);
    blocks_.emplace(handle, std::move(block));
    return handle;
}

void* HandleTable::lock(PF_Handle handle) {
    std::lock_guard<std::mutex> guard(mutex_);
    Block* block = find(handle);
    if (!block) {
        // The lock on an unknown handle fails with null, and the misuse is counted.
        ++misuseCount_;
        return nullptr;
    }
    ++block->locks;
    return block->data;
}

void HandleTable::unlock(PF_Handle handle) {
    std::lock_guard<std::mutex> guard(mutex_);
    Block* block = find(handle);
    if (!block || block->locks == 0) {
        ++misuseCount_;
        return;
    }
    --block->locks;
}

void HandleTable::dispose(PF_Handle handle) {
    std::lock_guard<std::mutex> guard(mutex_);
    const auto found = blocks_.find(handle);
    if (found == blocks_.end()) {
        ++misuseCount_;
        return;
    }
    // The block is freed even so; the misuse count only records that it was still locked.
    if (found->second->locks != 0) ++misuseCount_;  // disposed of while locked
    std::free(found->second->data);
    blocks_.erase(found);
}

size_t HandleTable::size(PF_Handle handle) const {
    std::lock_guard<std::mutex> guard(mutex_);
    const Block* block = find(handle);
    return block ? block->size : 0;
}

size_t HandleTable::live() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return blocks_.size();
}

long HandleTable::lockCount(PF_Handle handle) const {
    std::lock_guard<std::mutex> guard(mutex_);
    const Block* block = find(handle);
    return block ? block->locks : 0;
}

long HandleTable::totalLocks() const {
    std::lock_guard<std::mutex> guard(mutex_);
    long total = 0;
    for (const auto& [handle, block] : blocks_) total += block->locks;
    return total;
}

long HandleTable::misuses() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return misuseCount_;
}

}  // namespace host
