#include "HandleTable.h"

#include <cstdlib>

namespace host {

HandleTable::~HandleTable() {
    for (auto& [handle, block] : blocks) std::free(block->data);
}

HandleTable::Block* HandleTable::find(PF_Handle handle) const {
    const auto found = blocks.find(handle);
    return found == blocks.end() ? nullptr : found->second.get();
}

PF_Handle HandleTable::allocate(size_t size) {
    void* data = std::calloc(1, size ? size : 1);
    if (!data) return nullptr;
    auto block = std::make_unique<Block>(Block{data, size, 0});
    PF_Handle handle = &block->data;
    std::lock_guard<std::mutex> guard(mutex);
    blocks.emplace(handle, std::move(block));
    return handle;
}

void* HandleTable::lock(PF_Handle handle) {
    std::lock_guard<std::mutex> guard(mutex);
    Block* block = find(handle);
    if (!block) {
        ++misuseCount;
        return nullptr;
    }
    ++block->locks;
    return block->data;
}

void HandleTable::unlock(PF_Handle handle) {
    std::lock_guard<std::mutex> guard(mutex);
    Block* block = find(handle);
    if (!block || block->locks == 0) {
        ++misuseCount;
        return;
    }
    --block->locks;
}

void HandleTable::dispose(PF_Handle handle) {
    std::lock_guard<std::mutex> guard(mutex);
    const auto found = blocks.find(handle);
    if (found == blocks.end()) {
        ++misuseCount;
        return;
    }
    if (found->second->locks != 0) ++misuseCount;  // disposed of while locked
    std::free(found->second->data);
    blocks.erase(found);
}

size_t HandleTable::size(PF_Handle handle) const {
    std::lock_guard<std::mutex> guard(mutex);
    const Block* block = find(handle);
    return block ? block->size : 0;
}

size_t HandleTable::live() const {
    std::lock_guard<std::mutex> guard(mutex);
    return blocks.size();
}

long HandleTable::lockCount(PF_Handle handle) const {
    std::lock_guard<std::mutex> guard(mutex);
    const Block* block = find(handle);
    return block ? block->locks : 0;
}

long HandleTable::totalLocks() const {
    std::lock_guard<std::mutex> guard(mutex);
    long total = 0;
    for (const auto& [handle, block] : blocks) total += block->locks;
    return total;
}

long HandleTable::misuses() const {
    std::lock_guard<std::mutex> guard(mutex);
    return misuseCount;
}

}  // namespace host
