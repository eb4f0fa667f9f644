// One form of the plug-in loaded into the stand-in host in Premiere Pro mode, with its GPU filter started on the
// form's own framework (the Windows library: OpenCL on PoCL; the macOS bundle: the Metal stand-in), and the same
// effect reachable through the After Effects render commands for comparison.
#pragma once

#include <string>
#include <vector>

#include "FilterFrame.h"
#include "LoadedEffect.h"
#include "PrSuites.h"
#include "Render/FrameRender.h"

namespace qvtest {

std::vector<Form> bothForms();
std::string formName(const ::testing::TestParamInfo<Form>& info);
void PrintTo(Form form, std::ostream* out);
// The framework a form renders with in these tests.
PF_GPU_Framework frameworkOf(Form form);

class LoadedFilter {
public:
    // Global set-up and parameter set-up of the effect, then the filter module's start-up.
    explicit LoadedFilter(Form form, PF_GPU_Framework framework);
    explicit LoadedFilter(Form form) : LoadedFilter(form, frameworkOf(form)) {}
    // Sets the After Effects device down when it was set up; the module shuts down before it is unloaded.
    ~LoadedFilter();

    host::HostApplication& app() { return loaded.app; }
    host::ParamArray& params() { return loaded.effect.params(); }
    std::vector<std::string> log() const { return loaded.log(); }
    // Sets a control by the name the panel shows.
    void set(const std::string& name, double value);

    // The frame through the After Effects render commands (smart pre-render, GPU smart render) on device 0.
    host::FrameResult renderAfterEffects(const host::Image& input, host::FrameSettings settings);

    LoadedEffect loaded;
    host::GPUFilterModule filter;

private:
    bool deviceSetUp_ = false;
};

// A picture with colour, edges and transparency that shows every shift: the test card with an alpha ramp.
host::Image testPicture(int width, int height);
// The part of a picture at (x, y) of the given size; pixels outside the picture are transparent black.
host::Image window(const host::Image& picture, int x, int y, int width, int height);
}  // namespace qvtest
