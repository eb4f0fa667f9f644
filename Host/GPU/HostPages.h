// Host memory for the buffers of a device that shares the host's memory. Each block is whole pages of its own,
// all zero when new. A block given back is kept for the next block of its size, up to a bound, so that a
// sequence's frames do not fault their memory in again frame after frame. (Huge pages would fault less, but where
// the system compacts memory for them a first fault can stall for tens of milliseconds.) The blocks may be given
// back after their owner has let go of it: it lives until the last of them is back.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace host {

class HostPages : public std::enable_shared_from_this<HostPages> {
public:
    struct Block {
        std::shared_ptr<HostPages> owner;  // none while kept for reuse
        void* start;
        size_t bytes;
    };

    static std::shared_ptr<HostPages> make() { return std::shared_ptr<HostPages>(new HostPages); }
    ~HostPages();  // unmaps the blocks kept
    HostPages(const HostPages&) = delete;
    HostPages& operator=(const HostPages&) = delete;

    // A block of `bytes` bytes, all zero when `clear` is set; null when there is no memory for it.
    Block* take(size_t bytes, bool clear);
    // From any thread.
    static void giveBack(Block* block);

private:
    HostPages() = default;

    std::mutex mutex_;
    std::vector<Block*> kept_;
    size_t keptBytes_ = 0;
};

}  // namespace host
