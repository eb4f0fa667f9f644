/*
 * Keeps every GPU world the host hands out. Each PF_EffectWorld lives inside an entry that also
 * holds its provider, device, format, device memory and byte size. The world's own address is the
 * key by which later calls find it. Creation checks the shape, allocates or wraps device memory
 * and registers the entry, and pixels move in and out through the provider's map and unmap with a
 * conversion between layouts. A mutex guards the table, so worlds can be made, queried and
 * disposed from several threads.
 */
#include "GPUWorlds.h"

#include "PrTypes.h"

namespace host {
namespace {

// Four channels per pixel: 16 bytes with 32-bit floats, 8 with half floats.
constexpr size_t kFloatPixelBytes = 4 * sizeof(float);
constexpr size_t kHalfPixelBytes = 4 * sizeof(_Float16);

// Bytes of one pixel of a GPU world's format; 0 for a format GPU worlds do not hold.
size_t pixelBytes(PF_PixelFormat format) {
    // Only the two GPU BGRA formats give a size; any other format gives 0, which checkShape
    // refuses.
    if (format == PF_PixelFormat_GPU_BGRA128) return kFloatPixelBytes;
    if (format == PrPixelFormat_GPU_BGRA_4444_16f) return kHalfPixelBytes;
    return 0;
}

// The host's packed float rows (blue, green, red, alpha) of a world's size.
PixelLayout packedFloatRows(const PF_EffectWorld& world) {
    // Rows of four 32-bit floats with no padding (width times 16 bytes each), the layout upload
    // and download use for the caller's side.
    return PixelLayout::packed(world.width, world.height, ChannelOrder::BGRA, SampleType::Float32);
}

}  // namespace

MappedWorld::MappedWorld(FrameworkProvider& provider, A_u_long device, void* memory, size_t bytes, void* host,
                         const PixelLayout& layout)
    : provider_(provider),
      device_(device),
      memory_(memory),
      bytes_(bytes),
      host_(host),
      rows_(static_cast<const std::byte*>(host), layout) {}

// Unmapped without writing back, since a MappedWorld is only read; with the default provider this
// frees the host copy.
MappedWorld::~MappedWorld() { provider_.unmap(device_, memory_, host_, bytes_, false); }

GPUWorlds::~GPUWorlds() {
    // Worlds never disposed give their memory back here, which needs their providers still alive.
    for (auto& [world, entry] : entries_) entry->provider->release(entry->memory);
}

PF_Err GPUWorlds::checkShape(PF_PixelFormat format, A_long width, A_long height, A_long* rowBytes) {
    const size_t bytesPerPixel = pixelBytes(format);
    if (bytesPerPixel == 0) return PF_Err_BAD_CALLBACK_PARAM;
    // Sides of zero or less are refused, as are sides above kLargestFrameSide.
    if (width <= 0 || height <= 0 || width > kLargestFrameSide || height > kLargestFrameSide) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    const A_long packedRowBytes = A_long(size_t(width) * bytesPerPixel);
    // A rowBytes of 0 means packed: width 100 in GPU_BGRA128 gives 1600. A given value must be at
    // least that and a whole number of pixels, so 1608 is refused and 1616 accepted.
    if (*rowBytes == 0) *rowBytes = packedRowBytes;
    if (*rowBytes < packedRowBytes || *rowBytes % A_long(bytesPerPixel) != 0) return PF_Err_BAD_CALLBACK_PARAM;
    return PF_Err_NONE;
}

PF_EffectWorld* GPUWorlds::add(FrameworkProvider& provider, A_u_long device, A_long width, A_long height,
                               A_long rowBytes, PF_RationalScale pixelAspectRatio, PF_PixelFormat format,
                               void* memory) {
    auto entry = std::make_unique<Entry>();
    entry->provider = &provider;
    entry->format = format;
    entry->device = device;
    entry->memory = memory;
    // The size covers any row padding: rowBytes times height.
    entry->bytes = size_t(rowBytes) * size_t(height);
    PF_EffectWorld& made = entry->world;
    made.width = width;
    made.height = height;
    made.rowbytes = rowBytes;
    made.extent_hint = PF_LRect{0, 0, width, height};
    made.pix_aspect_ratio = pixelAspectRatio;
    // The lock is taken only to insert, after the entry is complete, so no thread finds a
    // half-built world.
    std::lock_guard<std::mutex> lock(mutex_);
    // The key is the world's address inside its heap-held entry, which stays put while only the
    // owning pointer moves.
    entries_.emplace(&made, std::move(entry));
    return &made;
}

PF_Err GPUWorlds::create(FrameworkProvider& provider, A_u_long device, A_long width, A_long height,
                         PF_RationalScale pixelAspectRatio, PF_PixelFormat format, bool clear,
                         PF_EffectWorld** world, A_long rowBytes) {
    if (!world) return PF_Err_BAD_CALLBACK_PARAM;
    *world = nullptr;
    if (const PF_Err err = checkShape(format, width, height, &rowBytes)) return err;
    void* memory = nullptr;
    // A failed allocation leaves *world null and registers nothing.
    if (const PF_Err err = provider.allocate(device, size_t(rowBytes) * size_t(height), clear, &memory)) return err;
    *world = add(provider, device, width, height, rowBytes, pixelAspectRatio, format, memory);
    return PF_Err_NONE;
}

PF_Err GPUWorlds::createFrom(FrameworkProvider& provider, A_u_long device, PF_RationalScale pixelAspectRatio,
                             PF_PixelFormat format, const PixelRows& pixels, bool lend, PF_EffectWorld** world,
                             A_long rowBytes) {
    if (!world) return PF_Err_BAD_CALLBACK_PARAM;
    *world = nullptr;
    const A_long width = pixels.layout.width, height = pixels.layout.height;
    if (const PF_Err err = checkShape(format, width, height, &rowBytes)) return err;
    // Apart from GPU_BGRA128, the only format checkShape accepts is the half-float one.
    const SampleType sample = format == PF_PixelFormat_GPU_BGRA128 ? SampleType::Float32 : SampleType::Float16;
    const PixelLayout worldLayout{width, height, size_t(rowBytes), ChannelOrder::BGRA, sample};
    const PixelLayout& given = pixels.layout;
    // Lending is tried only when the caller's rows already are the world's bytes: BGRA order, the
    // same sample type, the same stride and no padding, so device memory can sit over them as they
    // are.
    if (lend && given.order == ChannelOrder::BGRA && given.sample == sample && given.rowBytes == size_t(rowBytes) &&
        worldLayout.isPacked()) {
        void* memory = nullptr;
        const PF_Err err = provider.wrap(device, pixels.data, worldLayout.bytes(), &memory);
        if (err == PF_Err_NONE) {
            *world = add(provider, device, width, height, rowBytes, pixelAspectRatio, format, memory);
            return PF_Err_NONE;
        }
        // PF_Err_UNRECOGNIZED_PARAM_TYPE means the provider cannot wrap host memory, and the world
        // is made with a copy instead; any other failure is returned.
        if (err != PF_Err_UNRECOGNIZED_PARAM_TYPE) return err;
    }
    // Not cleared, since write() fills every pixel.
    if (const PF_Err err = create(provider, device, width, height, pixelAspectRatio, format, false, world, rowBytes)) {
        return err;
    }
    if (const PF_Err err = write(*world, pixels)) {
        // A failed write disposes the new world, so nothing half-filled stays registered.
        dispose(*world);
        *world = nullptr;
        return err;
    }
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
    // The entry pointer outlives the lock and stays valid only until the world is disposed.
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

PF_Err GPUWorlds::format(const PF_EffectWorld* world, PF_PixelFormat* format) const {
    const Entry* entry = find(world);
    if (!entry || !format) return PF_Err_BAD_CALLBACK_PARAM;
    *format = entry->format;
    return PF_Err_NONE;
}

PixelLayout GPUWorlds::layoutOf(const Entry& entry) {
    // The world's layout as its memory holds it, with its own row stride.
    const SampleType sample = entry.format == PF_PixelFormat_GPU_BGRA128 ? SampleType::Float32 : SampleType::Float16;
    return PixelLayout{entry.world.width, entry.world.height, size_t(entry.world.rowbytes), ChannelOrder::BGRA, sample};
}

PF_Err GPUWorlds::write(const PF_EffectWorld* world, const PixelRows& pixels) {
    const Entry* entry = find(world);
    // The rows must match the world's size exactly, but their layout may differ; convertPixels
    // turns them into the world's layout.
    if (!entry || pixels.layout.width != world->width || pixels.layout.height != world->height) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    void* host = nullptr;
    // Mapped for writing, so the old contents are not read; the result of unmap, which puts the
    // bytes in device memory, is the call's result.
    if (const PF_Err err = entry->provider->map(entry->device, entry->memory, entry->bytes, true, &host)) return err;
    convertPixels(pixels, static_cast<std::byte*>(host), layoutOf(*entry));
    return entry->provider->unmap(entry->device, entry->memory, host, entry->bytes, true);
}

PF_Err GPUWorlds::map(const PF_EffectWorld* world, std::unique_ptr<MappedWorld>* mapped) const {
    const Entry* entry = find(world);
    if (!entry || !mapped) return PF_Err_BAD_CALLBACK_PARAM;
    void* host = nullptr;
    // On success the MappedWorld owns the mapping and unmaps it when destroyed.
    if (const PF_Err err = entry->provider->map(entry->device, entry->memory, entry->bytes, false, &host)) return err;
    *mapped = std::make_unique<MappedWorld>(*entry->provider, entry->device, entry->memory, entry->bytes, host,
                                            layoutOf(*entry));
    return PF_Err_NONE;
}

PF_Err GPUWorlds::upload(const PF_EffectWorld* world, std::span<const float> pixels) {
    // Four floats per pixel: a 3 by 2 world needs exactly 24 values.
    if (!find(world) || pixels.size() != size_t(world->width) * size_t(world->height) * 4) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    return write(world, PixelRows(reinterpret_cast<const std::byte*>(pixels.data()), packedFloatRows(*world)));
}

PF_Err GPUWorlds::download(const PF_EffectWorld* world, std::span<float> pixels) {
    if (!find(world) || pixels.size() != size_t(world->width) * size_t(world->height) * 4) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    std::unique_ptr<MappedWorld> mapped;
    if (const PF_Err err = map(world, &mapped)) return err;
    // mapped is destroyed on return, which unmaps after the copy is taken.
    convertPixels(mapped->rows(), reinterpret_cast<std::byte*>(pixels.data()), packedFloatRows(*world));
    return PF_Err_NONE;
}

size_t GPUWorlds::alive() const {
    // The number of worlds made and not yet disposed.
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_.size();
}

}  // namespace host
