// Parameter registration through the built modules: the 22 controls the host receives, in both forms and both
// hosts, and what the host sees when one of its callbacks fails.
#include <gtest/gtest.h>

#include "AE_EffectSuites.h"
#include "LoadedEffect.h"
#include "Quorvalline_Parameters.h"

namespace {
using qvtest::LoadedEffect;

// Each test gets its own loaded effect and runs global setup first. A failed setup stops the test.
class ParamsSetup : public ::testing::TestWithParam<qvtest::Setting> {
protected:
    void SetUp() override { ASSERT_EQ(fx.effect.globalSetup(), PF_Err_NONE); }
    LoadedEffect fx{GetParam().form, GetParam().mode};
};
// Runs every test under all four settings, with suffixes from settingName.
INSTANTIATE_TEST_SUITE_P(Settings, ParamsSetup, ::testing::ValuesIn(qvtest::allSettings()), qvtest::settingName);

// The expected type, id, name and both flag sets for one host index.
struct Registered {
    PF_ParamType type;
    A_long id;
    const char* name;
    PF_ParamFlags flags;
    PF_ParamUIFlags uiFlags;
};

// Host indices 1 to 22, as the host holds them after the command.
const Registered kRegistered[] = {
    {PF_Param_NO_DATA, 1, "About", 0, 130},
    {PF_Param_POPUP, 18, "Preset", 66, 0},
    {PF_Param_FLOAT_SLIDER, 2, "Iterations", 0, 0},
    {PF_Param_FLOAT_SLIDER, 19, "Seed", 0, 0},
    {PF_Param_GROUP_START, 11, "Time", 0, 0},
    {PF_Param_CHECKBOX, 10, "Follow Comp Time", 0, 0},
    {PF_Param_ANGLE, 12, "Time Offset", 0, 0},
    {PF_Param_GROUP_END, 13, "", 0, 0},
    {PF_Param_GROUP_START, 21, "Transform", 0, 0},
    {PF_Param_CHECKBOX, 16, "Uniform Displace", 96, 0},
    {PF_Param_FLOAT_SLIDER, 4, "Displace", 0, 0},
    {PF_Param_FLOAT_SLIDER, 3, "", 0, PF_PUI_DISABLED},  // starts as the default "Uniform Displace" shows it
    {PF_Param_ANGLE, 20, "Displace Angle", 0, 0},
    {PF_Param_GROUP_END, 22, "", 0, 0},
    {PF_Param_ANGLE, 9, "Hue", 0, 0},
    {PF_Param_FLOAT_SLIDER, 5, "Chromatic", 0, 0},
    {PF_Param_GROUP_START, 14, "Blending", 0, 0},
    {PF_Param_FLOAT_SLIDER, 6, "Adding", 0, 0},
    {PF_Param_FLOAT_SLIDER, 7, "Power", 0, 0},
    {PF_Param_FLOAT_SLIDER, 8, "Multiplier", 0, 0},
    {PF_Param_GROUP_END, 15, "", 0, 0},
    {PF_Param_CHECKBOX, 17, "Output Alpha", 0, 0},
};

// The expected slider settings. min and max are checked as both the valid and the slider bounds.
struct Slider {
    A_long id;
    float min, max, dephault;
    A_short precision, displayFlags;
};
const Slider kSliders[] = {
    {2, 1, 20, 8, 0, 0},      {19, -1000, 1000, 0, 0, 0}, {4, 0, 100, 1, 1, 0},  {3, 0, 100, 1, 1, 0},
    {5, 0, 100, 50, 2, 1},    {6, 0, 100, 50, 2, 1},      {7, 0, 1000, 300, 2, 0}, {8, 0, 1000, 300, 2, 0},
};

TEST_P(ParamsSetup, RegistersTheControlsInTableOrder) {
    ASSERT_EQ(fx.effect.paramsSetup(), PF_Err_NONE);
    // 23 controls: the input layer at host index 0, plus the 22 entries of kRegistered.
    EXPECT_EQ(fx.effect.outData().num_params, 23);
    const host::ParamArray& params = fx.effect.params();
    ASSERT_EQ(params.size(), 23u);
    for (size_t i = 0; i < std::size(kRegistered); ++i) {
        const Registered& r = kRegistered[i];
        const PF_ParamDef& def = params[PF_ParamIndex(i + 1)];
        SCOPED_TRACE(r.id);
        EXPECT_EQ(def.param_type, r.type);
        EXPECT_EQ(def.uu.id, r.id);
        EXPECT_STREQ(def.name, r.name);
        EXPECT_EQ(def.flags, r.flags);
        EXPECT_EQ(def.ui_flags, r.uiFlags);
    }

    const PF_ParamDef& about = params[1];
    EXPECT_EQ(about.ui_width, 250);
    EXPECT_EQ(about.ui_height, 90);

    const PF_ParamDef& preset = params[params.indexOf(param::kPreset)];
    EXPECT_EQ(preset.u.pd.num_choices, 6);
    EXPECT_EQ(preset.u.pd.dephault, 1);
    EXPECT_EQ(preset.u.pd.value, 1);
    EXPECT_EQ(params.popupItems(params.indexOf(param::kPreset)),
              "Choose Preset...|(-|Default|Gallium|Gradient Background|Super Chrome");

    for (const auto& [id, on] : {std::pair{10, true}, std::pair{16, true}, std::pair{17, false}}) {
        const PF_ParamDef& box = params[params.indexOf(id)];
        EXPECT_EQ(box.u.bd.value, on ? 1 : 0) << id;
        EXPECT_EQ(box.u.bd.dephault, on ? 1 : 0) << id;
        EXPECT_STREQ(box.u.bd.u.nameptr, "") << id;
    }

    for (const Slider& s : kSliders) {
        const PF_FloatSliderDef& fs = params[params.indexOf(s.id)].u.fs_d;
        SCOPED_TRACE(s.id);
        EXPECT_EQ(fs.valid_min, s.min);
        EXPECT_EQ(fs.slider_min, s.min);
        EXPECT_EQ(fs.valid_max, s.max);
        EXPECT_EQ(fs.slider_max, s.max);
        EXPECT_EQ(fs.value, s.dephault);
        EXPECT_EQ(fs.dephault, s.dephault);
        EXPECT_EQ(fs.precision, s.precision);
        EXPECT_EQ(fs.display_flags, s.displayFlags);
        EXPECT_EQ(fs.curve_tolerance, 0.05f);
        EXPECT_EQ(fs.phase, 0);
        EXPECT_EQ(fs.fs_flags, 0);
        EXPECT_FALSE(fs.useExponent);
    }

    for (A_long id : {12, 20, 9}) {
        const PF_AngleDef& angle = params[params.indexOf(id)].u.ad;
        EXPECT_EQ(angle.value, 0) << id;
        EXPECT_EQ(angle.dephault, 0) << id;
    }

    // Registration also sets up the custom UI. Afterwards the global data handle is still locked
    // once, and no suite is left acquired.
    ASSERT_TRUE(fx.effect.customUI().has_value());
    EXPECT_EQ(fx.effect.customUI()->events, 7);
    EXPECT_EQ(fx.effect.customUI()->comp_ui_width, 0);
    EXPECT_EQ(fx.app.handles().lockCount(fx.effect.inData().global_data), 1);
    EXPECT_EQ(fx.app.suites().outstanding(), 0);
}

TEST_P(ParamsSetup, FailingAddParamStopsRegistrationThere) {
    // Two add_param calls succeed and the third fails. No further call is made, and num_params
    // stays 0.
    fx.app.faults().fail("add_param", PF_Err_OUT_OF_MEMORY, 3, 1);
    EXPECT_EQ(fx.effect.paramsSetup(), PF_Err_OUT_OF_MEMORY);
    EXPECT_EQ(fx.effect.params().size(), 3u);  // the input layer, "About" and "Preset"
    EXPECT_EQ(fx.effect.outData().num_params, 0);
    EXPECT_EQ(fx.app.faults().calls("add_param"), 3);
}

TEST_P(ParamsSetup, FailingCustomUIRegistrationStillAddsEveryControl) {
    // A failing custom UI registration does not stop any control from being added; its error is
    // returned afterwards.
    fx.app.faults().fail("register_ui", PF_Err_BAD_CALLBACK_PARAM, 1, 1);
    EXPECT_EQ(fx.effect.paramsSetup(), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(fx.effect.params().size(), 23u);
    EXPECT_EQ(fx.effect.outData().num_params, 23);
}

TEST_P(ParamsSetup, WithoutTheHandleSuiteNothingIsAdded) {
    // With the handle suite withheld, registration fails before any add_param call. Only the input
    // layer the host holds from the start remains.
    fx.app.suites().withhold(kPFHandleSuite, kPFHandleSuiteVersion1);
    EXPECT_EQ(fx.effect.paramsSetup(), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(fx.effect.params().size(), 1u);
}

}  // namespace
