/*
 * Owns the host's frames. create and createFrom check the description, get a GPU world from the
 * device layer and pass it to add, which wraps the world in a heap Entry whose handle field points
 * at its own PPix, so a PPixHand is that field's address. The handle-keyed map, guarded by one
 * mutex, serves find, upload and download. dispose and the destructor return worlds to the device
 * layer.
 */
#include "PPixFrames.h"

#include <limits>

namespace host {

// Out-of-memory keeps its meaning, both argument errors collapse to invalid parameters, and any
// other error becomes a plain failure.
prSuiteError suiteErrorOf(PF_Err err) {
    switch (err) {
        case PF_Err_NONE:
            return suiteError_NoError;
        case PF_Err_OUT_OF_MEMORY:
            return suiteError_OutOfMemory;
        case PF_Err_BAD_CALLBACK_PARAM:
        case PF_Err_INVALID_INDEX:
            return suiteError_InvalidParms;
        default:
            return suiteError_Fail;
    }
}

PPixFrames::~PPixFrames() {
    // Frames never disposed of give their worlds back here, and the results are not checked.
    for (auto& [handle, entry] : entries_) gpu_.worlds().dispose(entry->frame.world);
}

// A width or height above 32767 cannot fit the int16_t bounds that add builds, and a zero
// denominator would leave the aspect ratio undefined.
prSuiteError PPixFrames::checkDescription(int32_t width, int32_t height, uint32_t parDenominator) {
    // Bounds are 16-bit coordinates.
    if (width > std::numeric_limits<int16_t>::max() || height > std::numeric_limits<int16_t>::max() ||
        parDenominator == 0) {
        return suiteError_InvalidParms;
    }
    return suiteError_NoError;
}

void PPixFrames::add(PF_EffectWorld* world, PrPixelFormat format, uint32_t parNumerator, uint32_t parDenominator,
                     prFieldType fieldType, PPixHand* frame) {
    auto entry = std::make_unique<Entry>();
    // prRect is top, left, bottom, right, so a 1920x1080 world gets bounds {0, 0, 1080, 1920}.
    entry->frame = PPix{world, format, prRect{0, 0, int16_t(world->height), int16_t(world->width)}, parNumerator,
                        parDenominator, fieldType};
    // Pointing into the heap Entry keeps the handle valid while the map moves the unique_ptr; the
    // caller receives that pointer's address.
    entry->handle = &entry->frame;
    *frame = &entry->handle;
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.emplace(*frame, std::move(entry));
}

prSuiteError PPixFrames::create(uint32_t device, PrPixelFormat format, int32_t width, int32_t height,
                                uint32_t parNumerator, uint32_t parDenominator, prFieldType fieldType, PPixHand* frame,
                                int32_t rowBytes) {
    if (!frame) return suiteError_InvalidParms;
    *frame = nullptr;
    // *frame was cleared just above, so every failure path from here leaves the caller holding
    // null.
    if (const prSuiteError err = checkDescription(width, height, parDenominator)) return err;
    PF_EffectWorld* world = nullptr;
    const PF_RationalScale par{static_cast<A_long>(parNumerator), parDenominator};
    if (const PF_Err err = gpu_.createWorld(device, width, height, par, format, true, &world, rowBytes)) {
        return suiteErrorOf(err);
    }
    add(world, format, parNumerator, parDenominator, fieldType, frame);
    return suiteError_NoError;
}

prSuiteError PPixFrames::createFrom(uint32_t device, PrPixelFormat format, const PixelRows& pixels, bool lend,
                                    uint32_t parNumerator, uint32_t parDenominator, prFieldType fieldType,
                                    PPixHand* frame, int32_t rowBytes) {
    if (!frame) return suiteError_InvalidParms;
    *frame = nullptr;
    if (const prSuiteError err = checkDescription(pixels.layout.width, pixels.layout.height, parDenominator)) {
        return err;
    }
    PF_EffectWorld* world = nullptr;
    const PF_RationalScale par{static_cast<A_long>(parNumerator), parDenominator};
    if (const PF_Err err = gpu_.createWorldFrom(device, par, format, pixels, lend, &world, rowBytes)) {
        return suiteErrorOf(err);
    }
    add(world, format, parNumerator, parDenominator, fieldType, frame);
    return suiteError_NoError;
}

prSuiteError PPixFrames::dispose(PPixHand frame) {
    // The entry is moved out under the lock and its world disposed of after unlocking, which keeps
    // the device call outside the mutex. A second dispose of the same handle finds nothing and
    // returns invalid parameters.
    std::unique_ptr<Entry> entry;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = entries_.find(frame);
        if (found == entries_.end()) return suiteError_InvalidParms;
        entry = std::move(found->second);
        entries_.erase(found);
    }
    return suiteErrorOf(gpu_.worlds().dispose(entry->frame.world));
}

const PPix* PPixFrames::find(PPixHand frame) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = entries_.find(frame);
    return found == entries_.end() ? nullptr : &found->second->frame;
}

prSuiteError PPixFrames::upload(PPixHand frame, std::span<const float> pixels) {
    const PPix* found = find(frame);
    return found ? suiteErrorOf(gpu_.worlds().upload(found->world, pixels)) : suiteError_InvalidParms;
}

prSuiteError PPixFrames::download(PPixHand frame, std::span<float> pixels) {
    const PPix* found = find(frame);
    return found ? suiteErrorOf(gpu_.worlds().download(found->world, pixels)) : suiteError_InvalidParms;
}

size_t PPixFrames::alive() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_.size();
}

}  // namespace host
