// The host's Premiere Pro frames (PPix): each is a GPU world of the host's GPU with the frame's pixel format,
// bounds, pixel aspect ratio and field order. Effects hold a frame by its handle; the host owns every frame until
// it is disposed of, or until the host ends.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <span>

#include "GPU/GPUDevices.h"
#include "PrGPUFilter.h"

// A frame as the host keeps it.
struct PPix {
    PF_EffectWorld* world;
    PrPixelFormat format;
    prRect bounds;
    uint32_t parNumerator;
    uint32_t parDenominator;
    prFieldType fieldType;
};

namespace host {

class PPixFrames {
public:
    explicit PPixFrames(GPUDevices& gpu) : gpu_(gpu) {}
    ~PPixFrames();
    PPixFrames(const PPixFrames&) = delete;
    PPixFrames& operator=(const PPixFrames&) = delete;

    // A cleared frame on a device of the framework in use; rows `rowBytes` apart, or packed when it is 0.
    // *frame is null when the frame cannot be made.
    prSuiteError create(uint32_t device, PrPixelFormat format, int32_t width, int32_t height, uint32_t parNumerator,
                        uint32_t parDenominator, prFieldType fieldType, PPixHand* frame, int32_t rowBytes = 0);
    // A frame holding the pixels, over their own memory when lent and possible (GPUWorlds::createFrom).
    prSuiteError createFrom(uint32_t device, PrPixelFormat format, const PixelRows& pixels, bool lend,
                            uint32_t parNumerator, uint32_t parDenominator, prFieldType fieldType, PPixHand* frame,
                            int32_t rowBytes = 0);
    prSuiteError dispose(PPixHand frame);
    // The frame behind a handle this table gave out and has not disposed of, or null.
    const PPix* find(PPixHand frame) const;

    // The host's own pixel traffic, as GPUWorlds::upload and download.
    prSuiteError upload(PPixHand frame, std::span<const float> pixels);
    prSuiteError download(PPixHand frame, std::span<float> pixels);

    size_t alive() const;

private:
    // Checks the frame's description; the suite's error, or no error.
    static prSuiteError checkDescription(int32_t width, int32_t height, uint32_t parDenominator);
    // Holds the world as a frame and gives out its handle.
    void add(PF_EffectWorld* world, PrPixelFormat format, uint32_t parNumerator, uint32_t parDenominator,
             prFieldType fieldType, PPixHand* frame);

    struct Entry {
        PPix frame;
        PPix* handle;  // what a PPixHand points to
    };
    GPUDevices& gpu_;
    mutable std::mutex mutex_;
    std::map<PPixHand, std::unique_ptr<Entry>> entries_;
};

// The suite error for an error of the host's GPU devices and worlds.
prSuiteError suiteErrorOf(PF_Err err);

}  // namespace host
