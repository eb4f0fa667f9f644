/*
 * Keeps a mutex-guarded table of CPU frames, each Entry owning a zeroed pixel buffer, its world
 * record and the two format codes reported for it. create checks the sizes and calls add, which
 * files the entry under the address of its own world record. format and premiereFormat look worlds
 * up through find, which also matches a copy of a record by its pixel pointer. dispose erases the
 * entry and frees its memory.
 */
#include "CpuWorlds.h"

#include <limits>

namespace host {

PF_EffectWorld* CpuWorlds::create(A_long width, A_long height, size_t bytesPerPixel, PF_PixelFormat format,
                                  PrPixelFormat premiereFormat) noexcept {
    size_t rowBytes = 0, bytes = 0;
    // Refuses negative sizes, a row size that overflows or exceeds A_long (rowbytes is an A_long),
    // and a total that overflows; e.g. width 1000 at 16 bytes gives rowBytes 16000, and height 500
    // then gives 8000000 bytes.
    if (width < 0 || height < 0 || __builtin_mul_overflow(size_t(width), bytesPerPixel, &rowBytes) ||
        rowBytes > size_t(std::numeric_limits<A_long>::max()) ||
        __builtin_mul_overflow(rowBytes, size_t(height), &bytes)) {
        return nullptr;
    }
    try {
        return add(width, height, rowBytes, bytes, format, premiereFormat);
    } catch (const std::exception&) {  // no memory for it
        return nullptr;
    }
}

PF_EffectWorld* CpuWorlds::add(A_long width, A_long height, size_t rowBytes, size_t bytes, PF_PixelFormat format,
                               PrPixelFormat premiereFormat) {
    auto entry = std::make_unique<Entry>();
    entry->memory.assign(bytes, 0);
    entry->format = format;
    entry->premiereFormat = premiereFormat;
    PF_EffectWorld& world = entry->world;
    world = PF_EffectWorld{};
    world.data = entry->memory.data();
    world.width = width;
    world.height = height;
    world.rowbytes = A_long(rowBytes);
    world.extent_hint = PF_LRect{0, 0, width, height};
    world.pix_aspect_ratio = PF_RationalScale{1, 1};
    std::lock_guard<std::mutex> lock(mutex_);
    // The key is the world's address inside the heap-allocated Entry, which map insertions do not
    // move, so the returned pointer stays valid until dispose.
    return &entries_.emplace(&world, std::move(entry)).first->second->world;
}

void CpuWorlds::dispose(PF_EffectWorld* world) {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.erase(world);
}

const CpuWorlds::Entry* CpuWorlds::find(const PF_EffectWorld* world) const {
    if (!world) return nullptr;
    const auto found = entries_.find(world);
    if (found != entries_.end()) return found->second.get();
    // A copy of a world's record (as a layer parameter holds one) is the same world.
    for (const auto& [record, entry] : entries_) {
        if (world->data && world->data == entry->world.data) return entry.get();
    }
    return nullptr;
}

bool CpuWorlds::format(const PF_EffectWorld* world, PF_PixelFormat* format) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const Entry* entry = find(world);
    if (entry) *format = entry->format;
    return entry != nullptr;
}

bool CpuWorlds::premiereFormat(const PF_EffectWorld* world, PrPixelFormat* format) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const Entry* entry = find(world);
    if (entry) *format = entry->premiereFormat;
    return entry != nullptr;
}

size_t CpuWorlds::alive() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_.size();
}

}  // namespace host
