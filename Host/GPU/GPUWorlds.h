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

namespace host {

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
    PF_Err dispose(PF_EffectWorld* world);
    PF_Err data(const PF_EffectWorld* world, void** memory) const;
    PF_Err size(const PF_EffectWorld* world, size_t* bytes) const;
    PF_Err deviceIndex(const PF_EffectWorld* world, A_u_long* device) const;
    PF_Err format(const PF_EffectWorld* world, PF_PixelFormat* format) const;

    // The host's own pixel traffic: rows packed one after another, four floats per pixel (the world's own row
    // padding is skipped; half-float worlds are converted, to nearest).
    PF_Err upload(const PF_EffectWorld* world, std::span<const float> pixels);
    PF_Err download(const PF_EffectWorld* world, std::span<float> pixels);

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
    // Whether the host's packed float rows are the world's memory as it is.
    static bool isPackedFloat(const Entry& entry);

    mutable std::mutex mutex_;
    std::map<const PF_EffectWorld*, std::unique_ptr<Entry>> entries_;
};

}  // namespace host
