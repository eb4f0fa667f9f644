// Presets and panel updates through the built modules, in both forms and both hosts: the host writes a user's
// change, tells the effect, and keeps what the effect changed; it asks the effect to update the panel and keeps
// the names and disabled states the effect sends.
#include <gtest/gtest.h>

#include <set>

#include "AEGP_Suites.h"
#include "AE_EffectSuites.h"
#include "LoadedEffect.h"
#include "Quorvalline_Parameters.h"

namespace {
using host::HostMode;
using qvtest::LoadedEffect;

// Each test gets a fresh LoadedEffect for one setting (a form and a host mode), so presets applied
// in one test never leak into another.
class Controls : public ::testing::TestWithParam<qvtest::Setting> {
protected:
    // The ASSERTs stop the test before its body if either set-up command fails; the parameter
    // array that index() and value() read is only checked after paramsSetup.
    void SetUp() override {
        ASSERT_EQ(fx.effect.globalSetup(), PF_Err_NONE);
        ASSERT_EQ(fx.effect.paramsSetup(), PF_Err_NONE);
    }
    host::ParamArray& params() { return fx.effect.params(); }
    // Tests address controls by disk id and look up the array position each time, so they do not
    // depend on where a control sits in the array.
    PF_ParamIndex index(A_long diskId) { return params().indexOf(diskId); }
    double value(A_long diskId) { return params().value(index(diskId)); }
    // Plays a user picking popup item `item` on the preset control: the host writes the item,
    // sends the change to the effect, and keeps whatever the effect writes back.
    PF_Err choosePreset(int item) { return fx.effect.userChangesParam(index(param::kPreset), item); }
    // The AEGP id each effect reference is expected to be asked for with: 0 in the Premiere host
    // mode, 1 in the other.
    AEGP_PluginID registeredId() const { return GetParam().mode == HostMode::Premiere ? 0 : 1; }

    // Built from the test parameter before SetUp runs, since member initializers come before the
    // fixture's SetUp.
    LoadedEffect fx{GetParam().form, GetParam().mode};
};
INSTANTIATE_TEST_SUITE_P(Settings, Controls, ::testing::ValuesIn(qvtest::allSettings()), qvtest::settingName);

// The seven preset sliders by disk id: iterations, displacement, second displacement, chromatic, adding, power,
// multiplier.
constexpr A_long kPresetSliders[] = {param::kIterations, param::kDisplace, param::kSecondDisplace, param::kChromatic,
                                     param::kAdding,     param::kPower,    param::kMultiplier};

// The presets are applied one after another on the same effect, so each must overwrite all seven
// sliders, including those the previous preset set.
TEST_P(Controls, EachPresetSetsItsSevenSlidersAndTurnsThePopupBack) {
    struct Preset {
        int item;
        double values[7];
    };
    // Each values array follows the order of kPresetSliders; the last entry reapplies the Default
    // item after the other three.
    const Preset presets[] = {
        {4, {20, 34, 34, 2, 50, 300, 0}},     // Gallium
        {5, {6, 0, 0, 0, 0, 0, 100}},         // Gradient Background
        {6, {10, 55, 55, 0, 100, 360, 190}},  // Super Chrome
        {3, {8, 1, 1, 50, 50, 300, 300}},     // Default
    };
    for (const Preset& preset : presets) {
        SCOPED_TRACE(preset.item);
        EXPECT_EQ(choosePreset(preset.item), PF_Err_NONE);
        // Exact comparison of doubles works here because every preset value is a whole number.
        for (size_t i = 0; i < 7; ++i) EXPECT_EQ(value(kPresetSliders[i]), preset.values[i]) << kPresetSliders[i];
        EXPECT_EQ(value(param::kPreset), 1);  // "Choose Preset..." again
        // The effect marked exactly these eight parameters changed, the popup included.
        std::set<PF_ParamIndex> changed(fx.effect.lastChangedByEffect().begin(), fx.effect.lastChangedByEffect().end());
        std::set<PF_ParamIndex> expected{index(param::kPreset)};
        // The expected set holds array indexes, not disk ids, because lastChangedByEffect reports
        // indexes.
        for (A_long id : kPresetSliders) expected.insert(index(id));
        EXPECT_EQ(changed, expected);
    }
    // Every effect reference was given back; each was asked for with the plug-in's AEGP id.
    EXPECT_EQ(fx.app.aegp().liveEffects(), 0);
    // Four preset choices give four effect references, all made for the same registered id.
    EXPECT_EQ(fx.app.aegp().effectsMadeFor(), std::vector<AEGP_PluginID>(4, registeredId()));
    // The global data handle's lock count is 1 after all four commands.
    EXPECT_EQ(fx.app.handles().lockCount(fx.effect.inData().global_data), 1);
    EXPECT_EQ(fx.app.suites().outstanding(), 0);
}

// Super Chrome (item 6) is applied first so that Iterations is 10, a value that items 1 and 2
// would visibly change if they wrote anything.
TEST_P(Controls, ItemsWithoutAPresetAndOtherControlsChangeNothing) {
    ASSERT_EQ(choosePreset(6), PF_Err_NONE);
    for (int item : {1, 2}) {
        EXPECT_EQ(choosePreset(item), PF_Err_NONE) << item;
        EXPECT_TRUE(fx.effect.lastChangedByEffect().empty()) << item;
        EXPECT_EQ(value(param::kIterations), 10) << item;
    }
    // "Uniform Displace" reaches the effect, which writes nothing.
    EXPECT_EQ(fx.effect.userChangesParam(index(param::kUniformDisplace), 0), PF_Err_NONE);
    EXPECT_TRUE(fx.effect.lastChangedByEffect().empty());
    EXPECT_EQ(value(param::kUniformDisplace), 0);
    // One reference per user change: the Super Chrome choice, items 1 and 2, and the Uniform
    // Displace change make four, even though three of them write nothing.
    EXPECT_EQ(fx.app.aegp().effectsMadeFor().size(), 4u);
    EXPECT_EQ(fx.app.aegp().liveEffects(), 0);
}

// With the reference call failing, the preset still returns PF_Err_NONE and is written, while the
// Uniform Displace change returns the error and logs it from EffectMain with its code.
TEST_P(Controls, FailedEffectReferenceStillAppliesAPresetButIsReportedOtherwise) {
    fx.app.faults().fail("AEGP_GetNewEffectForEffect", PF_Err_OUT_OF_MEMORY);
    EXPECT_EQ(choosePreset(4), PF_Err_NONE);
    EXPECT_EQ(value(param::kIterations), 20);
    EXPECT_EQ(value(param::kPreset), 1);
    EXPECT_EQ(fx.effect.userChangesParam(index(param::kUniformDisplace), 0), PF_Err_OUT_OF_MEMORY);
    EXPECT_TRUE(qvtest::containsErrorLine(
        fx.log(), qvtest::errorLine("Quorvalline.cpp", "EffectMain",
                                    "PF_Cmd_USER_CHANGED_PARAM. Code: PF_Err_OUT_OF_MEMORY (4)")));
    EXPECT_EQ(fx.app.aegp().liveEffects(), 0);
    EXPECT_EQ(fx.app.handles().lockCount(fx.effect.inData().global_data), 1);
}

// Without the PF interface suite the command fails with PF_Err_BAD_CALLBACK_PARAM before any
// slider is written, so Iterations keeps its value from parameter set-up.
TEST_P(Controls, WithoutTheAegpSuitesNothingIsWritten) {
    fx.app.suites().withhold(kAEGPPFInterfaceSuite, kAEGPPFInterfaceSuiteVersion1);
    EXPECT_EQ(choosePreset(4), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_TRUE(fx.effect.lastChangedByEffect().empty());
    EXPECT_EQ(value(param::kIterations), 8);
    EXPECT_EQ(value(param::kPreset), 4);  // the host's own write of the user's choice stands
    // The global data is unlocked on the way out.
    EXPECT_EQ(fx.app.handles().lockCount(fx.effect.inData().global_data), 1);
    EXPECT_EQ(fx.app.suites().outstanding(), 0);
}

// One panel case: the two switch values, the names expected on the two displacement controls, and
// the disk ids expected to be disabled.
struct PanelCase {
    bool uniform, alpha;
    const char* displaceName;
    const char* secondName;
    std::set<A_long> disabled;
};

TEST_P(Controls, PanelNamesAndDisablesControlsAsTheSwitchesSay) {
    // With Output Alpha on, the disabled set is the same whichever way Uniform Displace is set.
    const PanelCase cases[] = {
        {true, false, "Displace", "", {3}},
        {false, false, "X Displace", "Y Displace", {}},
        {true, true, "Displace", "", {4, 3, 5, 6, 16}},
        {false, true, "X Displace", "Y Displace", {4, 3, 5, 6, 16}},
    };
    for (const PanelCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.uniform) + std::to_string(c.alpha));
        params().setValue(index(param::kUniformDisplace), c.uniform);
        params().setValue(index(param::kOutputAlpha), c.alpha);
        ASSERT_EQ(fx.effect.updateParamsUI(), PF_Err_NONE);
        EXPECT_EQ(params().name(index(param::kDisplace)), c.displaceName);
        EXPECT_EQ(params().name(index(param::kSecondDisplace)), c.secondName);
        // Index 0 is skipped; every other control must be disabled exactly when its disk id is in
        // the case's set, so an extra disabled control also fails.
        for (PF_ParamIndex i = 1; i < PF_ParamIndex(params().size()); ++i) {
            EXPECT_EQ(params().disabled(i), c.disabled.count(params()[i].uu.id) == 1) << params()[i].uu.id;
        }
    }
    EXPECT_EQ(fx.app.suites().outstanding(), 0);
}

// With Uniform Displace off and Output Alpha on, the first PF_UpdateParamUI call (the first
// rename) fails once: the second rename is skipped, but all five disabling calls are still made.
TEST_P(Controls, FailedRenameSkipsTheSecondButDisablingGoesOn) {
    params().setValue(index(param::kUniformDisplace), 0);
    params().setValue(index(param::kOutputAlpha), 1);
    fx.app.faults().fail("PF_UpdateParamUI", PF_Err_OUT_OF_MEMORY, 1, 1);
    EXPECT_EQ(fx.effect.updateParamsUI(), PF_Err_OUT_OF_MEMORY);
    EXPECT_EQ(fx.app.faults().calls("PF_UpdateParamUI"), 6);  // one rename and five disabling calls
    EXPECT_EQ(params().name(index(param::kSecondDisplace)), "");                   // never renamed "Y Displace"
    for (A_long id : {param::kDisplace, param::kSecondDisplace, param::kChromatic, param::kAdding,
                      param::kUniformDisplace}) EXPECT_TRUE(params().disabled(index(id))) << id;
}

// The first update leaves the second displacement enabled. In the second update, calls from the
// third one on fail: the renames succeed, the disabling call fails, and the command still returns
// PF_Err_NONE.
TEST_P(Controls, DisablingFailuresAreNotReported) {
    params().setValue(index(param::kUniformDisplace), 0);
    ASSERT_EQ(fx.effect.updateParamsUI(), PF_Err_NONE);
    EXPECT_FALSE(params().disabled(index(param::kSecondDisplace)));
    params().setValue(index(param::kUniformDisplace), 1);
    fx.app.faults().fail("PF_UpdateParamUI", PF_Err_OUT_OF_MEMORY, 3);  // the two renames pass
    EXPECT_EQ(fx.effect.updateParamsUI(), PF_Err_NONE);
    EXPECT_EQ(params().name(index(param::kSecondDisplace)), "");
    EXPECT_FALSE(params().disabled(index(param::kSecondDisplace)));
}

// Without the parameter utilities suite the command returns PF_Err_BAD_CALLBACK_PARAM and the
// controls keep their registered names.
TEST_P(Controls, WithoutTheParamUtilsSuiteThePanelIsLeftAlone) {
    fx.app.suites().withhold(kPFParamUtilsSuite, kPFParamUtilsSuiteVersion3);
    EXPECT_EQ(fx.effect.updateParamsUI(), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(params().name(index(param::kDisplace)), "Displace");
}

}  // namespace
