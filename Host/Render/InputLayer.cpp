/*
 * Takes the picture's float buffer by move and reorders its RGBA samples to BGRA in place, so the
 * layer holds a single copy; rows() then views that buffer as packed BGRA floats.
 */
#include "InputLayer.h"

namespace host {

InputLayer::InputLayer(Image picture)
    : width_(picture.width), height_(picture.height), pixels_(std::move(picture.rgba)) {
    const PixelLayout layout = PixelLayout::packed(width_, height_, ChannelOrder::BGRA, SampleType::Float32);
    const PixelRows asRead(reinterpret_cast<const std::byte*>(pixels_.data()),
                           PixelLayout::packed(width_, height_, ChannelOrder::RGBA, SampleType::Float32));
    convertPixels(asRead, reinterpret_cast<std::byte*>(pixels_.data()), layout);
}

PixelRows InputLayer::rows() const {
    return PixelRows(reinterpret_cast<const std::byte*>(pixels_.data()),
                     PixelLayout::packed(width_, height_, ChannelOrder::BGRA, SampleType::Float32));
}

}  // namespace host
