// The host's CPU worlds: frames in host memory that it checks out to the effect for CPU renders, each with the
// pixel format the host reports for it (an After Effects code to the World suite, a Premiere Pro code to the
// Pixel Format suite).
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "AE_Effect.h"

namespace host {

class CpuWorlds {
public:
    // A cleared world of `width` x `height` pixels of `bytesPerPixel` bytes; null when there is no memory for it.
    PF_EffectWorld* create(A_long width, A_long height, size_t bytesPerPixel, PF_PixelFormat format,
                           PrPixelFormat premiereFormat) noexcept;
    void dispose(PF_EffectWorld* world);
    // False for a world this table does not hold.
    bool format(const PF_EffectWorld* world, PF_PixelFormat* format) const;
    bool premiereFormat(const PF_EffectWorld* world, PrPixelFormat* format) const;
    size_t alive() const;

private:
    struct Entry {
        PF_EffectWorld world;
        std::vector<char> memory;
        PF_PixelFormat format;
        PrPixelFormat premiereFormat;
    };
    PF_EffectWorld* add(A_long width, A_long height, size_t rowBytes, size_t bytes, PF_PixelFormat format,
                        PrPixelFormat premiereFormat);
    const Entry* find(const PF_EffectWorld* world) const;  // under the lock

    mutable std::mutex mutex_;
    std::map<const PF_EffectWorld*, std::unique_ptr<Entry>> entries_;
};

}  // namespace host
