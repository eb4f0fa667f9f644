/*
 * Loads one form of the plug-in in Premiere Pro mode, chooses that form's GPU framework, runs the
 * effect's global and parameter set-up and starts the filter module, in that order. The After
 * Effects GPU device is set up only on the first call to renderAfterEffects, and a flag lets the
 * destructor set it down only then. The picture helpers build the tests' inputs: the test card
 * with its alpha replaced by a ramp, and windows cut from a picture.
 */
#include "LoadedFilter.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Render/TestCard.h"

namespace qvtest {

// The order of this list is the order in which the parameterised tests are instantiated.
std::vector<Form> bothForms() { return {Form::Windows, Form::MacOS}; }

// Any form other than Windows is named MacOS in the test names.
std::string formName(const ::testing::TestParamInfo<Form>& info) {
    return info.param == Form::Windows ? "Windows" : "MacOS";
}

void PrintTo(Form form, std::ostream* out) { *out << (form == Form::Windows ? "Windows library" : "macOS bundle"); }

PF_GPU_Framework frameworkOf(Form form) {
    return form == Form::Windows ? PF_GPU_Framework_OPENCL : PF_GPU_Framework_METAL;
}

LoadedFilter::LoadedFilter(Form form, PF_GPU_Framework framework)
    : loaded(form, host::HostMode::Premiere), filter(loaded.app, loaded.module) {
    // The framework is chosen before any set-up call runs. Failed set-up steps are recorded
    // through EXPECT but do not stop construction.
    loaded.app.gpu().useFramework(framework);
    EXPECT_EQ(loaded.effect.globalSetup(), PF_Err_NONE);
    EXPECT_EQ(loaded.effect.paramsSetup(), PF_Err_NONE);
    EXPECT_EQ(filter.startup(), suiteError_NoError);
}

LoadedFilter::~LoadedFilter() {
    if (deviceSetUp_) loaded.effect.gpuDeviceSetdown(0);
}

void LoadedFilter::set(const std::string& name, double value) { params().setValue(params().indexOfName(name), value); }

host::FrameResult LoadedFilter::renderAfterEffects(const host::Image& input, host::FrameSettings settings) {
    // Device 0 is set up once, on the first After Effects render, and deviceSetUp_ records that
    // for the destructor.
    if (!deviceSetUp_) {
        EXPECT_EQ(loaded.effect.gpuDeviceSetup(0), PF_Err_NONE);
        deviceSetUp_ = true;
    }
    // These overwrite whatever device settings the caller passed.
    settings.onGPU = true;
    settings.device = 0;
    return host::renderFrame(loaded.effect, input, settings);
}

host::Image testPicture(int width, int height) {
    host::Image picture = host::makeTestCard(width, height);
    for (int y = 0; y < height; ++y) {
        // The alpha rises from 0.25 at column 0 to just under 1 at the last column: at width 96,
        // column 95 gives 0.25 + 0.75 * 95 / 96 ≈ 0.992.
        for (int x = 0; x < width; ++x) picture.pixel(x, y)[3] = 0.25f + 0.75f * float(x) / float(width);
    }
    return picture;
}

host::Image window(const host::Image& picture, int x0, int y0, int width, int height) {
    host::Image part(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int fromX = x + x0;
            const int fromY = y + y0;
            // Source pixels outside the picture are skipped and keep whatever the new image holds.
            // For example, a 1280-wide window of a 1279-wide input leaves column 1279 untouched.
            if (fromX < 0 || fromY < 0 || fromX >= picture.width || fromY >= picture.height) continue;
            std::copy_n(picture.pixel(fromX, fromY), 4, part.pixel(x, y));
        }
    }
    return part;
}

}  // namespace qvtest
