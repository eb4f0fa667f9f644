#include "AppliedEffect.h"

#include "MacStandIn.h"
#include "Win32StandIn.h"

namespace qvtest {

AppliedEffect::AppliedEffect(Form form, host::HostMode mode) : LoadedEffect(form, mode) {
    // The framework is chosen before any set-up command runs.
    app.gpu().useFramework(form == Form::Windows ? PF_GPU_Framework_OPENCL : PF_GPU_Framework_METAL);
    EXPECT_EQ(effect.globalSetup(), PF_Err_NONE);
    EXPECT_EQ(effect.paramsSetup(), PF_Err_NONE);
}

AppliedEffect::~AppliedEffect() {
    // Device 0 is only set down when renderOnGPU set it up.
    if (deviceSetUp) effect.gpuDeviceSetdown(0);
}

PF_LRect AppliedEffect::aboutArea() {
    const PF_ParamDef& about = effect.params()[1];
    // For an About control 200 wide and 60 tall, this gives left 12, top 40, right 212 and bottom
    // 100.
    return PF_LRect{12, 40, 12 + about.ui_width, 40 + about.ui_height};
}

host::ImagePixels AppliedEffect::aboutPicture() {
    const DrawbotCachedImage* picture = globalData()->aboutImage;
    return host::ImagePixels{picture->width, picture->height, picture->width * picture->channels,
                             picture->pixelLayout, aboutPixels()};
}

host::EventResult AppliedEffect::drawPanel() {
    host::EventSettings settings;
    settings.frame = aboutArea();
    return sendEvent(settings);
}

host::EventResult AppliedEffect::drawWindow(PF_WindowType window) {
    host::EventSettings settings;
    settings.window = window;
    settings.area = PF_EA_NONE;
    settings.index = 0;
    return sendEvent(settings);
}

host::EventResult AppliedEffect::sendEvent(host::EventSettings settings) { return effect.event(settings); }

host::FrameResult AppliedEffect::renderOnCPU() {
    host::FrameSettings settings;
    settings.onGPU = false;
    return host::renderFrame(effect, host::Image(8, 4), settings);
}

host::FrameResult AppliedEffect::renderOnGPU() {
    if (!deviceSetUp) {
        EXPECT_EQ(app.gpu().unavailableReason(), "");
        EXPECT_EQ(effect.gpuDeviceSetup(0), PF_Err_NONE);
        deviceSetUp = true;
    }
    return host::renderFrame(effect, host::Image(8, 4), host::FrameSettings{});
}

std::string AppliedEffect::frameworkName() const { return form == Form::Windows ? "OpenCL" : "Metal"; }

NamedGPU::NamedGPU(const std::string& windowsDescription, const std::string& macModel) {
    qvWin32SetAdapter("qvdisplay.dll", windowsDescription.c_str(), "\\\\.\\DISPLAY1");
    qvMacSetOperatingSystemVersion(14, 2, 1);  // a system new enough to be asked for its accelerator
    qvMacClearAccelerators();
    // The accelerator list is cleared first, so the one added here is the only accelerator, with
    // the given model.
    qvMacSetAcceleratorProperty(qvMacAddAccelerator(), "model", macModel.c_str());
}

NamedGPU::~NamedGPU() {
    qvWin32DescribeThisMachine();
    qvMacDescribeThisMachine();
}

}  // namespace qvtest
