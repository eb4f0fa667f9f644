// The ways a frame's output is held after its render: a picture of the host's own, or a world read where it lies.
#pragma once

#include <functional>
#include <memory>

#include "FrameRender.h"
#include "GPU/GPUWorlds.h"

namespace host {

class HeldPicture final : public HeldOutput {
public:
    explicit HeldPicture(Image picture) : picture_(std::move(picture)), rows_(picture_) {}
    const PixelRows& rows() const override { return rows_; }

private:
    Image picture_;
    PixelRows rows_;
};

// A GPU world's pixels, mapped; `dispose` gives the world back once they are unmapped.
class HeldWorld final : public HeldOutput {
public:
    HeldWorld(std::unique_ptr<MappedWorld> mapped, std::function<void()> dispose)
        : mapped_(std::move(mapped)), dispose_(std::move(dispose)) {}
    ~HeldWorld() override {
        mapped_.reset();
        dispose_();
    }
    HeldWorld(const HeldWorld&) = delete;
    HeldWorld& operator=(const HeldWorld&) = delete;
    const PixelRows& rows() const override { return mapped_->rows(); }

private:
    std::unique_ptr<MappedWorld> mapped_;
    std::function<void()> dispose_;
};

}  // namespace host
