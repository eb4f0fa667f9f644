#include "GPUWorlds.h"

#include <cstring>
#include <vector>

#include "PrTypes.h"

namespace host {
namespace {

constexpr size_t kFloatPixelBytes = 4 * sizeof(float);
constexpr size_t kHalfPixelBytes = 4 * sizeof(_Float16);
constexpr A_long kLargestSide = 30000;  // the host's largest frame side

// Bytes of one pixel of a GPU world's format; 0 for a format GPU worlds do not hold.
size_t pixelBytes(PF_PixelFormat format) {
    if (format == PF_PixelFormat_GPU_BGRA128) return kFloatPixelBytes;
    if (format == PrPixelFormat_GPU_BGRA_4444_16f) return kHalfPixelBytes;
    return 0;
}

// Packed float rows as the world's memory holds them: rows `rowBytes` apart, in the world's channel type.
std::vector<char> toWorldRows(std::span<const float> pixels, A_long width, A_long height, A_long rowBytes,
                              size_t bytesPerPixel) {
    std::vector<char> rows(size_t(rowBytes) * size_t(height), 0);
    const size_t rowValues = size_t(width) * 4;
    for (A_long y = 0; y < height; ++y) {
        const float* from = pixels.data() + size_t(y) * rowValues;
        char* to = rows.data() + size_t(y) * size_t(rowBytes);
        if (bytesPerPixel == kFloatPixelBytes) {
            std::memcpy(to, from, rowValues * sizeof(float));
        } else {
            for (size_t i = 0; i < rowValues; ++i) {
                const _Float16 half = static_cast<_Float16>(from[i]);
                std::memcpy(to + i * sizeof(half), &half, sizeof(half));
            }
        }
    }
    return rows;
}

void fromWorldRows(const std::vector<char>& rows, std::span<float> pixels, A_long width, A_long height,
                   A_long rowBytes, size_t bytesPerPixel) {
    const size_t rowValues = size_t(width) * 4;
    for (A_long y = 0; y < height; ++y) {
        const char* from = rows.data() + size_t(y) * size_t(rowBytes);
        float* to = pixels.data() + size_t(y) * rowValues;
        if (bytesPerPixel == kFloatPixelBytes) {
            std::memcpy(to, from, rowValues * sizeof(float));
        } else {
            for (size_t i = 0; i < rowValues; ++i) {
                _Float16 half;
                std::memcpy(&half, from + i * sizeof(half), sizeof(half));
                to[i] = static_cast<float>(half);
            }
        }
    }
}

}  // namespace

GPUWorlds::~GPUWorlds() {
    for (auto& [world, entry] : entries_) entry->provider->release(entry->memory);
}

PF_Err GPUWorlds::create(FrameworkProvider& provider, A_u_long device, A_long width, A_long height,
                         PF_RationalScale pixelAspectRatio, PF_PixelFormat format, bool clear,
                         PF_EffectWorld** world, A_long rowBytes) {
    if (!world) return PF_Err_BAD_CALLBACK_PARAM;
    *world = nullptr;
    const size_t bytesPerPixel = pixelBytes(format);
    if (bytesPerPixel == 0) return PF_Err_BAD_CALLBACK_PARAM;
    if (width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide) return PF_Err_BAD_CALLBACK_PARAM;
    const A_long packedRowBytes = A_long(size_t(width) * bytesPerPixel);
    if (rowBytes == 0) rowBytes = packedRowBytes;
    if (rowBytes < packedRowBytes || rowBytes % A_long(bytesPerPixel) != 0) return PF_Err_BAD_CALLBACK_PARAM;

    auto entry = std::make_unique<Entry>();
    entry->provider = &provider;
    entry->format = format;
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

bool GPUWorlds::isPackedFloat(const Entry& entry) {
    return entry.format == PF_PixelFormat_GPU_BGRA128 &&
           size_t(entry.world.rowbytes) == size_t(entry.world.width) * kFloatPixelBytes;
}

PF_Err GPUWorlds::format(const PF_EffectWorld* world, PF_PixelFormat* format) const {
    const Entry* entry = find(world);
    if (!entry || !format) return PF_Err_BAD_CALLBACK_PARAM;
    *format = entry->format;
    return PF_Err_NONE;
}

PF_Err GPUWorlds::upload(const PF_EffectWorld* world, std::span<const float> pixels) {
    const Entry* entry = find(world);
    if (!entry || pixels.size() != size_t(world->width) * size_t(world->height) * 4) return PF_Err_BAD_CALLBACK_PARAM;
    if (isPackedFloat(*entry)) return entry->provider->write(entry->device, entry->memory, pixels.data(), entry->bytes);
    const std::vector<char> rows =
        toWorldRows(pixels, world->width, world->height, world->rowbytes, pixelBytes(entry->format));
    return entry->provider->write(entry->device, entry->memory, rows.data(), entry->bytes);
}

PF_Err GPUWorlds::download(const PF_EffectWorld* world, std::span<float> pixels) {
    const Entry* entry = find(world);
    if (!entry || pixels.size() != size_t(world->width) * size_t(world->height) * 4) return PF_Err_BAD_CALLBACK_PARAM;
    if (isPackedFloat(*entry)) return entry->provider->read(entry->device, entry->memory, pixels.data(), entry->bytes);
    std::vector<char> rows(entry->bytes);
    if (const PF_Err err = entry->provider->read(entry->device, entry->memory, rows.data(), entry->bytes)) return err;
    fromWorldRows(rows, pixels, world->width, world->height, world->rowbytes, pixelBytes(entry->format));
    return PF_Err_NONE;
}

size_t GPUWorlds::alive() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_.size();
}

}  // namespace host
