// A form of the plug-in applied in the stand-in host (global set-up and the controls set up), with the frames and
// draw events that change and show what the effect panel and the composition window display.
#pragma once

#include "Drawing/Event.h"
#include "LoadedEffect.h"
#include "Render/FrameRender.h"

namespace qvtest {

class AppliedEffect : public LoadedEffect {
public:
    explicit AppliedEffect(Form form, host::HostMode mode = host::HostMode::AfterEffects);
    ~AppliedEffect();

    // The About control's area in the effect panel: at (12, 40), of the size the effect registered for it.
    PF_LRect aboutArea();
    // The About picture as the effect keeps it.
    host::ImagePixels aboutPicture();

    host::EventResult drawPanel();
    host::EventResult drawWindow(PF_WindowType window);
    host::EventResult sendEvent(host::EventSettings settings);

    host::FrameResult renderOnCPU();
    // Sets up the form's GPU device (OpenCL for the Windows library, Metal for the macOS bundle) once, and
    // renders a frame on it.
    host::FrameResult renderOnGPU();
    // The framework the form's GPU device runs, as the effect names it.
    std::string frameworkName() const;

private:
    bool deviceSetUp = false;
};

// Makes the GPU device the effect names after a GPU render: this adapter description on Windows (shortened by the
// effect), this accelerator model on macOS. Restored to this machine's at scope end.
class NamedGPU {
public:
    NamedGPU(const std::string& windowsDescription, const std::string& macModel);
    ~NamedGPU();
    NamedGPU(const NamedGPU&) = delete;
    NamedGPU& operator=(const NamedGPU&) = delete;
};

}  // namespace qvtest
