// Memory blocks the host hands out through its memory manager suite, each known by its size until disposed of.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace host {

class MemoryBlocks {
public:
    // A block of `size` bytes, all zero when `clear` is set; null when none can be had.
    char* allocate(uint32_t size, bool clear);
    // The size of a block this table gave out, 0 for anything else.
    uint32_t size(const char* block) const;
    // Frees a block; false for a pointer this table did not give out (or gave out and took back).
    bool dispose(char* block);
    size_t alive() const;

private:
    mutable std::mutex mutex_;
    std::map<const char*, std::pair<std::unique_ptr<char[]>, uint32_t>> blocks_;
};

}  // namespace host
