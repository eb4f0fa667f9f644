// "MediaCore GPU Image Processing Suite" 1: pixel work the host does on GPU frames.
#include <vector>

#include "PremiereSuites.h"

namespace host {
namespace {

// Converts by a round trip through host memory: the source is downloaded as floats and uploaded
// into the destination.
prSuiteError PixelFormatConvert(PPixHand inSource, PPixHand inDestination) {
    if (const prSuiteError err = injectedFault("PrSDKGPUImageProcessingSuite", "PixelFormatConvert")) return err;
    PPixFrames& frames = premiere().frames();
    const PPix* source = frames.find(inSource);
    const PPix* destination = frames.find(inDestination);
    // Sizes must match exactly, while the two formats may differ.
    if (!source || !destination || source->world->width != destination->world->width ||
        source->world->height != destination->world->height) {
        return suiteError_InvalidParms;
    }
    // Four floats per pixel, so 1920x1080 needs 8294400 floats; the size_t casts keep the product
    // from overflowing int.
    std::vector<float> pixels(size_t(source->world->width) * size_t(source->world->height) * 4);
    if (const prSuiteError err = frames.download(inSource, pixels)) return err;
    return frames.upload(inDestination, pixels);
}

}  // namespace

void offerPrGPUImageProcessingSuite(SuiteTable& table) {
    static const PrSDKGPUImageProcessingSuite suite{PixelFormatConvert};
    table.offer(kPrSDKGPUImageProcessingSuite, kPrSDKGPUImageProcessingSuiteVersion, &suite);
}

}  // namespace host
