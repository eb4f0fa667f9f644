/*
 * Sets up the effect for render tests and builds the pictures those tests feed it. RenderingEffect
 * runs global set-up and parameter set-up when it is constructed. It tracks whether GPU device 0
 * is set up, so the destructor can set it down, and it passes controls and frames on to the host.
 * The picture helpers fill host::Image values pixel by pixel, four float channels each.
 */
#include "RenderSupport.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qvtest {

RenderingEffect::RenderingEffect(Form form, host::HostMode mode) : LoadedEffect(form, mode) {
    // A failed set-up is recorded as a test failure but does not stop construction.
    EXPECT_EQ(effect.globalSetup(), PF_Err_NONE);
    EXPECT_EQ(effect.paramsSetup(), PF_Err_NONE);
}

RenderingEffect::~RenderingEffect() {
    if (deviceSetUp_) setDownDevice();
}

PF_Err RenderingEffect::setUpDevice(PF_GPU_Framework framework) {
    app.gpu().useFramework(framework);
    const PF_Err err = effect.gpuDeviceSetup(0);
    // The flag is set only on success, so the destructor never sets down a device that did not
    // come up.
    deviceSetUp_ = err == PF_Err_NONE;
    return err;
}

PF_Err RenderingEffect::setDownDevice() {
    // The flag is cleared before the call, so a failed set-down is not tried again by the
    // destructor.
    deviceSetUp_ = false;
    return effect.gpuDeviceSetdown(0);
}

void RenderingEffect::setControl(A_long diskId, double value) {
    effect.params().setValue(effect.params().indexOf(diskId), value);
}

host::FrameResult RenderingEffect::render(const host::Image& input, const host::FrameSettings& settings) {
    return host::renderFrame(effect, input, settings);
}

std::string formName(Form form) { return form == Form::Windows ? "Windows" : "MacOS"; }

void PrintTo(Form form, std::ostream* out) { *out << formName(form); }

PF_GPU_Framework gpuFrameworkOf(Form form) {
    return form == Form::Windows ? PF_GPU_Framework_OPENCL : PF_GPU_Framework_METAL;
}

host::Image testCard(int width, int height, int variant) {
    host::Image card(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            float* p = card.pixel(x, y);
            // Checker squares 8 pixels wide: with variant 0, pixel (7,7) gives 0 and is dark, and
            // pixel (8,0) gives 1 and is light.
            const bool dark = ((x + variant) / 8 + y / 8) % 2 == 0;
            // The red ramp stays below 1: at width 20 and variant 0, x=19 gives 19/20 = 0.95.
            p[0] = float(x + variant) / float(width + variant);
            p[1] = float(y) / float(height);
            p[2] = dark ? 0.2f : 0.9f;
            // The remainder runs from 0 to 10, so alpha goes from 0.5 to 1 in steps of 0.05; pixel
            // (1,1) gives 10, which means alpha 1.0.
            p[3] = 0.5f + 0.5f * float((x * 7 + y * 3 + variant) % 11) / 10.0f;
        }
    }
    return card;
}

host::Image placed(const host::Image& picture, int width, int height, int left, int top) {
    host::Image canvas(width, height);
    // Both loops run only over the overlap of canvas and picture; with left = -3, canvas column 0
    // takes picture column 3.
    for (int y = std::max(0, top); y < std::min(height, top + picture.height); ++y) {
        for (int x = std::max(0, left); x < std::min(width, left + picture.width); ++x) {
            std::memcpy(canvas.pixel(x, y), picture.pixel(x - left, y - top), 4 * sizeof(float));
        }
    }
    return canvas;
}

host::Image filled(int width, int height, float red, float green, float blue, float alpha) {
    host::Image picture(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            float* p = picture.pixel(x, y);
            p[0] = red;
            p[1] = green;
            p[2] = blue;
            p[3] = alpha;
        }
    }
    return picture;
}

}  // namespace qvtest
