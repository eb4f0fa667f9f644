#include "GPUWorlds.h"

#include <cstring>
#include <vector>

namespace host {
namespace {

constexpr size_t kBytesPerPixel = 4 * sizeof(float);
constexpr A_long kLargestSide = 30000;  // the host's largest frame side

}  // namespace

GPUWorlds::~GPUWorlds() {
    for (auto& [world, entry] : entries_) entry->provider->release(entry->memory);
}

PF_Err GPUWorlds::create(FrameworkProvider& provider, A_u_long device, A_long width, A_long height,
                         PF_RationalScale pixelAspectRatio, PF_PixelFormat format, bool clear,
                         PF_EffectWorld** world, A_long rowBytes) {
    if (!world) return PF_Err_BAD_CALLBACK_PARAM;
    *world = nullptr;
    if (format != PF_PixelFormat_GPU_BGRA128) return PF_Err_BAD_CALLBACK_PARAM;
    if (width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide) return PF_Err_BAD_CALLBACK_PARAM;
    const A_long packedRowBytes = A_long(size_t(width) * kBytesPerPixel);
    if (rowBytes == 0) rowBytes = packedRowBytes;
    if (rowBytes < packedRowBytes || rowBytes % A_long(kBytesPerPixel) != 0) return PF_Err_BAD_CALLBACK_PARAM;

    auto entry = std::make_unique<Entry>();
    entry->provider = &provider;
    entry->device = device;
    entry->bytes = size_t(rowBytes) * size_t(height);
    if (const PF_Err err = provider.allocate(device, entry->bytes, clear, &entry->memory)) return err;

    PF_EffectWorld& made = entry->world;
    made.width = width;
    made.height = height;
    made.rowbytes = rowBytes;
    made.extent_hint = PF_LRect{0, 0, width, height};
    made.pix_aspect_ratio = pixelAspectRatio;
    *world = &made;
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.emplace(&made, std::move(entry));
    return PF_Err_NONE;
}

PF_Err GPUWorlds::dispose(PF_EffectWorld* world) {
    std::unique_ptr<Entry> entry;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = entries_.find(world);
        if (found == entries_.end()) return PF_Err_BAD_CALLBACK_PARAM;
        entry = std::move(found->second);
        entries_.erase(found);
    }
    entry->provider->release(entry->memory);
    return PF_Err_NONE;
}

const GPUWorlds::Entry* GPUWorlds::find(const PF_EffectWorld* world) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = entries_.find(world);
    return found == entries_.end() ? nullptr : found->second.get();
}

PF_Err GPUWorlds::data(const PF_EffectWorld* world, void** memory) const {
    const Entry* entry = find(world);
    if (!entry || !memory) return PF_Err_BAD_CALLBACK_PARAM;
    *memory = entry->memory;
    return PF_Err_NONE;
}

PF_Err GPUWorlds::size(const PF_EffectWorld* world, size_t* bytes) const {
    const Entry* entry = find(world);
    if (!entry || !bytes) return PF_Err_BAD_CALLBACK_PARAM;
    *bytes = entry->bytes;
    return PF_Err_NONE;
}

PF_Err GPUWorlds::deviceIndex(const PF_EffectWorld* world, A_u_long* device) const {
    const Entry* entry = find(world);
    if (!entry || !device) return PF_Err_BAD_CALLBACK_PARAM;
    *device = entry->device;
    return PF_Err_NONE;
}

PF_Err GPUWorlds::upload(const PF_EffectWorld* world, std::span<const float> pixels) {
    const Entry* entry = find(world);
    const size_t packedRow = size_t(world ? world->width : 0) * kBytesPerPixel;
    if (!entry || pixels.size_bytes() != packedRow * size_t(world->height)) return PF_Err_BAD_CALLBACK_PARAM;
    if (packedRow == size_t(world->rowbytes)) {
        return entry->provider->write(entry->device, entry->memory, pixels.data(), entry->bytes);
    }
    std::vector<char> rows(entry->bytes, 0);
    for (A_long y = 0; y < world->height; ++y) {
        std::memcpy(rows.data() + size_t(y) * size_t(world->rowbytes),
                    reinterpret_cast<const char*>(pixels.data()) + size_t(y) * packedRow, packedRow);
    }
    return entry->provider->write(entry->device, entry->memory, rows.data(), entry->bytes);
}

PF_Err GPUWorlds::download(const PF_EffectWorld* world, std::span<float> pixels) {
    const Entry* entry = find(world);
    const size_t packedRow = size_t(world ? world->width : 0) * kBytesPerPixel;
    if (!entry || pixels.size_bytes() != packedRow * size_t(world->height)) return PF_Err_BAD_CALLBACK_PARAM;
    if (packedRow == size_t(world->rowbytes)) {
        return entry->provider->read(entry->device, entry->memory, pixels.data(), entry->bytes);
    }
    std::vector<char> rows(entry->bytes);
    if (const PF_Err err = entry->provider->read(entry->device, entry->memory, rows.data(), entry->bytes)) return err;
    for (A_long y = 0; y < world->height; ++y) {
        std::memcpy(reinterpret_cast<char*>(pixels.data()) + size_t(y) * packedRow,
                    rows.data() + size_t(y) * size_t(world->rowbytes), packedRow);
    }
    return PF_Err_NONE;
}

size_t GPUWorlds::alive() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_.size();
}

}  // namespace host
