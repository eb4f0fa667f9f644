// The effect set up for rendering in the stand-in host, and the pictures the render tests give it. Pictures are
// compared with PictureComparison.h.
#pragma once

#include <string>

#include "LoadedEffect.h"
#include "PictureComparison.h"
#include "Render/FrameRender.h"

namespace qvtest {

// One form of the effect after global set-up and parameter set-up; a GPU device it set up is set down before
// the effect goes.
class RenderingEffect : public LoadedEffect {
public:
    explicit RenderingEffect(Form form, host::HostMode mode = host::HostMode::AfterEffects);
    ~RenderingEffect();

    // Makes the framework the host's and sets its device 0 up; the command's result.
    PF_Err setUpDevice(PF_GPU_Framework framework);
    PF_Err setDownDevice();

    // A control by its disk id, in the units the panel shows.
    void setControl(A_long diskId, double value);
    host::FrameResult render(const host::Image& input, const host::FrameSettings& settings = {});

private:
    bool deviceSetUp_ = false;
};

// "Windows" or "MacOS", for test names.
std::string formName(Form form);
void PrintTo(Form form, std::ostream* out);

// The GPU framework each form renders with here: OpenCL (PoCL) for the Windows library, Metal for the bundle.
PF_GPU_Framework gpuFrameworkOf(Form form);

// A picture with smooth ramps, a checker of 8-pixel squares and varying alpha; `variant` shifts it.
host::Image testCard(int width, int height, int variant = 0);
// The picture on a transparent canvas of the given size with its top-left corner at (left, top); what falls
// outside the canvas is cut off.
host::Image placed(const host::Image& picture, int width, int height, int left, int top);
// A picture of one colour (straight red, green, blue, alpha).
host::Image filled(int width, int height, float red, float green, float blue, float alpha);

}  // namespace qvtest
