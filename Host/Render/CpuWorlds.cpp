#include "CpuWorlds.h"

namespace host {

PF_EffectWorld* CpuWorlds::create(A_long width, A_long height, size_t bytesPerPixel, PF_PixelFormat format,
                                  PrPixelFormat premiereFormat) {
    auto entry = std::make_unique<Entry>();
    entry->memory.assign(size_t(width) * size_t(height) * bytesPerPixel, 0);
    entry->format = format;
    entry->premiereFormat = premiereFormat;
    PF_EffectWorld& world = entry->world;
    world = PF_EffectWorld{};
    world.data = entry->memory.data();
    world.width = width;
    world.height = height;
    world.rowbytes = A_long(size_t(width) * bytesPerPixel);
    world.extent_hint = PF_LRect{0, 0, width, height};
    world.pix_aspect_ratio = PF_RationalScale{1, 1};
    std::lock_guard<std::mutex> lock(mutex_);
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
