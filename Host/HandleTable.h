// Host memory handed out as handles: real blocks with lock counts, so that a test can see every handle
// disposed of and every lock released.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>

#include "AE_Effect.h"

namespace host {

class HandleTable {
public:
    ~HandleTable();
    PF_Handle allocate(size_t size);
    void* lock(PF_Handle handle);
    void unlock(PF_Handle handle);
    void dispose(PF_Handle handle);
    size_t size(PF_Handle handle) const;

    size_t live() const;          // handles not disposed of
    long lockCount(PF_Handle handle) const;
    long totalLocks() const;      // locks not released, over all live handles
    long misuses() const;         // unlocks without a lock, calls on unknown handles

private:
    // The handle the effect sees is the address of `data`: dereferencing it gives the block.
    struct Block {
        void* data;
        size_t size;
        long locks;
    };
    Block* find(PF_Handle handle) const;

    mutable std::mutex mutex_;
    std::map<PF_Handle, std::unique_ptr<Block>> blocks_;
    long misuseCount_ = 0;
};

}  // namespace host
