// The host's GPU worlds: frames of blue, green, red, alpha pixels in device memory, each on one device of one
// framework: 32-bit floats ("@CDA") or, for Premiere Pro frames, half floats. The host owns them; every world
// lives until it is disposed of, or until the host ends.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <span>

#include "FrameworkProvider.h"
#include "Render/PixelRows.h"

namespace host {

// The largest side of a host frame, as of an After Effects layer: no GPU world is made larger.
constexpr A_long kLargestFrameSide = 30000;

// A world's pixels in host memory, read where they lie; the memory goes back to its device when this ends, on any
// thread.
class MappedWorld {
public:
    MappedWorld(FrameworkProvider& provider, A_u_long device, void* memory, size_t bytes, void* host,
                const PixelLayout& layout);
    ~MappedWorld();
    MappedWorld(const MappedWorld&) = delete;
    MappedWorld& operator=(const MappedWorld&) = delete;

    const PixelRows& rows() const { return rows_; }

private:
    FrameworkProvider& provider_;
    A_u_long device_;
    void* memory_;
    size_t bytes_;
    void* host_;
    PixelRows rows_;
};

class GPUWorlds {
public:
    GPUWorlds() = default;
    ~GPUWorlds();
    GPUWorlds(const GPUWorlds&) = delete;
    GPUWorlds& operator=(const GPUWorlds&) = delete;

    // A world of `width` x `height` pixels of format "@CDA" or half floats on a device of `provider`, cleared on
    // request; rows `rowBytes` apart, or packed when it is 0.
    PF_Err create(FrameworkProvider& provider, A_u_long device, A_long width, A_long height,
                  PF_RationalScale pixelAspectRatio, PF_PixelFormat format, bool clear, PF_EffectWorld** world,
                  A_long rowBytes = 0);
    // A world of the pixels' size holding them: over their own memory when `lend` is set, they are the world's
    // form already (packed rows of the format) and the framework can use host memory as it is (the caller keeps
    // them, unchanged, for the world's life); otherwise a world of its own that they are written into.
    PF_Err createFrom(FrameworkProvider& provider, A_u_long device, PF_RationalScale pixelAspectRatio,
                      PF_PixelFormat format, const PixelRows& pixels, bool lend, PF_EffectWorld** world,
                      A_long rowBytes = 0);
    PF_Err dispose(PF_EffectWorld* world);
    PF_Err data(const PF_EffectWorld* world, void** memory) const;
    PF_Err size(const PF_EffectWorld* world, size_t* bytes) const;
    PF_Err deviceIndex(const PF_EffectWorld* world, A_u_long* device) const;
    PF_Err format(const PF_EffectWorld* world, PF_PixelFormat* format) const;

    // The host's own pixel traffic: rows packed one after another, four floats per pixel (the world's own row
    // padding is skipped; half-float worlds are converted, to nearest).
    PF_Err upload(const PF_EffectWorld* world, std::span<const float> pixels);
    PF_Err download(const PF_EffectWorld* world, std::span<float> pixels);
    // Writes pixels of any layout (of the world's size) into the world.
    PF_Err write(const PF_EffectWorld* world, const PixelRows& pixels);
    // The world's pixels in host memory, once the work queued before has run; the world must outlive *mapped.
    PF_Err map(const PF_EffectWorld* world, std::unique_ptr<MappedWorld>* mapped) const;

    size_t alive() const;

private:
    struct Entry {
        PF_EffectWorld world;
        FrameworkProvider* provider;
        PF_PixelFormat format;
        A_u_long device;
        void* memory;
        size_t bytes;
    };
    // The entry of a world this table holds, or null.
    const Entry* find(const PF_EffectWorld* world) const;
    // Checks a new world's size and row bytes (0: packed) for its format.
    static PF_Err checkShape(PF_PixelFormat format, A_long width, A_long height, A_long* rowBytes);
    // Holds a world over `memory` (of `rowBytes` x `height` bytes) on a device of the provider.
    PF_EffectWorld* add(FrameworkProvider& provider, A_u_long device, A_long width, A_long height, A_long rowBytes,
                        PF_RationalScale pixelAspectRatio, PF_PixelFormat format, void* memory);
    static PixelLayout layoutOf(const Entry& entry);

    mutable std::mutex mutex_;
    std::map<const PF_EffectWorld*, std::unique_ptr<Entry>> entries_;
};

}  // namespace host
