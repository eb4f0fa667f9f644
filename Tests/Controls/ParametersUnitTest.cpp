// The parameter code on its own, in one form (this file is compiled once per form): the table, the popup item
// count, angles in fixed point, registration of tables that break the rules, and a preset meeting a control it
// cannot set.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <regex>
#include <set>

#include "Quorvalline.h"
#include "TestSupport.h"

namespace {
namespace fs = std::filesystem;
using param::UserParam;

// A host that records what add_param receives, and can fail one call.
struct RecordingHost {
    // Copies of every definition add_param accepted, in call order.
    std::vector<PF_ParamDef> added;
    // Popup item text copied at call time, kept parallel to added, with an empty string for
    // non-popups.
    std::vector<std::string> popupItems;
    // 1-based number of the call that fails. Because calls is incremented before the comparison, 0
    // never matches, so no call fails.
    int failOnCall = 0;
    PF_Err failure = PF_Err_NONE;
    int calls = 0;
};
// The add_param callback is a plain function pointer with no context, so it reaches the fixture's
// host through this global. SetUp sets it and TearDown clears it.
RecordingHost* recording = nullptr;

PF_Err recordAddParam(PF_ProgPtr, PF_ParamIndex index, PF_ParamDef* def) {
    // Any index but -1 (append) is refused before the call is counted.
    if (index != -1) return PF_Err_INVALID_INDEX;
    // The failing call is counted but not recorded.
    if (++recording->calls == recording->failOnCall) return recording->failure;
    recording->added.push_back(*def);
    recording->popupItems.push_back(def->param_type == PF_Param_POPUP ? def->u.pd.u.namesptr : "");
    return PF_Err_NONE;
}

A_long bufferSprintf(A_char* buffer, const A_char* format, ...) {
    va_list args;
    va_start(args, format);
    // Assumes every buffer the code under test passes holds at least 256 bytes.
    const int written = std::vsnprintf(buffer, 256, format, args);
    va_end(args);
    return written;
}

class Registration : public ::testing::Test {
protected:
    void SetUp() override {
        recording = &host;
        utils.ansi.sprintf = bufferSprintf;
        in.utils = &utils;
        in.inter.add_param = recordAddParam;
        // Starts at -1 so a test can tell whether ParamsSetup ever wrote the count.
        out.num_params = -1;
    }
    void TearDown() override { recording = nullptr; }

    PF_Err registerTable(const std::vector<UserParam>& table, const DrawbotCachedImage* image = nullptr) {
        return ParamsSetup(&in, &out, table, image);
    }

    RecordingHost host;
    PF_UtilCallbacks utils{};
    PF_InData in{};
    PF_OutData out{};
};

// A log file in a fresh folder, for the lines a test expects.
class LogFile {
public:
    // Both variables point at the fresh folder before LoggerInit runs, so the log file is created
    // inside it.
    LogFile() : home("HOME", root.str()), tmp("TMPDIR", root.str()) {
        EXPECT_EQ(LoggerInit("com.vtl.quorvalline", "Vantorell"), "");
    }
    std::vector<std::string> lines() const {
        // Uses the same folder rule as LoadedEffect::log, chosen at compile time.
        const fs::path folder = QV_TARGET_WINDOWS ? root.path() / "Vantorell" : root.path() / "Desktop" / "Vantorell";
        std::vector<std::string> result;
        for (const std::string& line : qvtest::readLines(folder / "com.vtl.quorvalline.log")) {
            result.push_back(qvtest::withoutTimeStamp(line));
        }
        return result;
    }

private:
    // Declared before home and tmp, so the folder exists when they are built from its path. Being
    // destroyed last, it is removed only after both variables are restored.
    qvtest::TempDir root;
    qvtest::ScopedEnv home, tmp;
};

TEST(ParameterTable, HoldsTwentyThreeRowsWithEveryDiskIdOnce) {
    // 23 distinct ids with minimum 0 and maximum 22 means each id from 0 to 22 appears exactly
    // once.
    ASSERT_EQ(parameters.size(), 23u);
    std::set<int32_t> ids;
    for (const UserParam& row : parameters) ids.insert(row.diskId);
    EXPECT_EQ(ids.size(), 23u);
    EXPECT_EQ(*ids.begin(), 0);
    EXPECT_EQ(*ids.rbegin(), 22);

    for (const auto& [diskId, index] : {std::pair{param::kInputLayer, 0},
                                        {param::kPreset, 2},
                                        {param::kSecondDisplace, 12},
                                        {param::kOutputAlpha, 22}}) {
        // getID returns the row's position in the table, which matches the host index.
        EXPECT_EQ(param::getID(diskId, parameters), index) << diskId;
    }
    const std::vector<UserParam> twice{{.diskId = 5, .kind = param::Checkbox, .name = "a"},
                                       {.diskId = 5, .kind = param::Checkbox, .name = "b"}};
    // When an id appears twice, the first row wins.
    EXPECT_EQ(param::getID(5, twice), 0);

    const UserParam& preset = parameters[2];
    EXPECT_EQ(std::get<std::string>(*preset.value), "Choose Preset...|(-|Default|Gallium|Gradient Background|Super Chrome");
    EXPECT_FALSE(preset.minValue || preset.maxValue || preset.precision || preset.displayFlags);
    EXPECT_FALSE(parameters[10].minValue || parameters[10].precision || parameters[10].displayFlags);
    EXPECT_EQ(parameters[10].paramFlags, 96);
    EXPECT_TRUE(parameters[1].value.has_value());
    EXPECT_FALSE(parameters[3].value.has_value());
}

TEST(PopupItems, AreCountedBetweenBars) {
    // Items are counted as bars plus one, except that a trailing bar adds nothing and the empty
    // string counts 0. For example "a|" is 1+1-1 = 1 and "a||b" is 2+1 = 3.
    const std::pair<const char*, int32_t> cases[] = {
        {"Choose Preset...|(-|Default|Gallium|Gradient Background|Super Chrome", 6},
        {"", 0}, {"a", 1}, {"a|", 1}, {"a||b", 3}, {"|", 1}, {"||", 2}, {"a|b", 2}, {"|a", 2},
    };
    for (const auto& [items, count] : cases) EXPECT_EQ(param::countPopup(items), count) << '"' << items << '"';
}

TEST(Angles, DegreesBecomeSixteenSixteenFixedPointTruncatedTowardZero) {
    // Degrees are multiplied by 65536 and truncated toward zero. So 0.1 gives 6553.6, which
    // becomes 6553, and 1e-5 gives 0.65, which becomes 0.
    const std::pair<float, PF_Fixed> cases[] = {
        {1.5f, 98304}, {-0.5f, -32768}, {0.0f, 0}, {90.0f, 5898240}, {-360.0f, -23592960},
        {1e-5f, 0},    {-1e-5f, 0},     {0.1f, 6553},
    };
    for (const auto& [degrees, fixed] : cases) EXPECT_EQ(param::angleToFixed(degrees), fixed) << degrees;
}

TEST(BitFlags, AreSetAndClearedWithoutTouchingOthers) {
    int flags = 0x81;
    param::setBitFlag(PF_PUI_DISABLED, true, &flags);
    EXPECT_EQ(flags, 0xA1);
    param::setBitFlag(PF_PUI_DISABLED, true, &flags);
    EXPECT_EQ(flags, 0xA1);
    param::setBitFlag(PF_PUI_DISABLED, false, &flags);
    EXPECT_EQ(flags, 0x81);
    // Clearing a mask clears only bits that are set, so 0x81 & ~0x3 gives 0x80.
    param::setBitFlag(0x3, false, &flags);
    EXPECT_EQ(flags, 0x80);
}

// Names are cut to 31 characters, and a GroupEnd row reaches the host with an empty name. The
// InputLayer row is never passed to add_param, yet num_params counts all four rows.
TEST_F(Registration, NamesReachTheHostAsAtMostThirtyOneCharacters) {
    const std::string forty(40, 'n'), thirtyOne(31, 'm');
    ASSERT_EQ(registerTable({{.diskId = 1, .kind = param::GroupStart, .name = forty},
                             {.diskId = 2, .kind = param::GroupStart, .name = thirtyOne},
                             {.diskId = 3, .kind = param::GroupEnd, .name = "undefined"},
                             {.diskId = 4, .kind = param::InputLayer, .name = "undefined"}}),
              PF_Err_NONE);
    ASSERT_EQ(host.added.size(), 3u);
    EXPECT_EQ(std::string(host.added[0].name), forty.substr(0, 31));
    EXPECT_EQ(std::string(host.added[1].name), thirtyOne);
    EXPECT_STREQ(host.added[2].name, "");
    EXPECT_EQ(host.added[2].uu.id, 3);
    EXPECT_EQ(out.num_params, 4);
}

TEST_F(Registration, LayerAngleAndAboutRowsTakeTheirDefaultsAndSizes) {
    const DrawbotCachedImage image{nullptr, 3, 123, 45, 0};
    ASSERT_EQ(registerTable({{.diskId = 7, .kind = param::LayerParam, .name = "Other", .defaultValue = int32_t(2)},
                             {.diskId = 8, .kind = param::AboutControl, .name = "About", .displayFlags = 32},
                             {.diskId = 9, .kind = param::Angle, .name = "Turn", .defaultValue = -0.5f}},
                            &image),
              PF_Err_NONE);
    ASSERT_EQ(host.added.size(), 3u);
    EXPECT_EQ(host.added[0].param_type, PF_Param_LAYER);
    EXPECT_EQ(host.added[0].u.ld.dephault, 2);
    EXPECT_EQ(host.added[1].ui_flags, 130);  // replaces the row's own flags
    EXPECT_EQ(host.added[1].ui_width, 123);
    EXPECT_EQ(host.added[1].ui_height, 65);
    // -0.5 degrees becomes -32768 for both the value and the default, and the valid range stays 0.
    EXPECT_EQ(host.added[2].u.ad.value, -32768);
    EXPECT_EQ(host.added[2].u.ad.dephault, -32768);
    EXPECT_EQ(host.added[2].u.ad.valid_min, 0);
    EXPECT_EQ(host.added[2].u.ad.valid_max, 0);
}

TEST_F(Registration, PopupItemsAreWrittenIntoTheDefinition) {
    ASSERT_EQ(registerTable({parameters[2]}), PF_Err_NONE);
    ASSERT_EQ(host.added.size(), 1u);
    EXPECT_EQ(host.popupItems[0], param::kPresetItems);
    // Six choices, as countPopup gives for the preset items.
    EXPECT_EQ(host.added[0].u.pd.num_choices, 6);
    EXPECT_EQ(host.added[0].flags, 66);
    EXPECT_EQ(host.added[0].ui_flags, 0);
}

// Each unimplemented kind is logged with its kind, name and id, and makes no add_param call.
// Registration continues past it, the error is returned at the end, and num_params still counts
// every row.
TEST_F(Registration, UnimplementedKindIsLoggedAndReportedWhileTheRestIsAdded) {
    const LogFile log;
    const std::vector<UserParam> table{
        {.diskId = 1, .kind = param::GroupStart, .name = "First"},
        {.diskId = 30, .kind = param::UserParamType(6), .name = "Odd"},
        {.diskId = 31, .kind = param::UserParamType(13), .name = "Later"},
        {.diskId = 2, .kind = param::GroupEnd, .name = "undefined"},
    };
    EXPECT_EQ(registerTable(table), PF_Err_INVALID_INDEX);
    EXPECT_EQ(host.added.size(), 2u);
    EXPECT_EQ(out.num_params, 4);
    const std::vector<std::string> lines = log.lines();
    ASSERT_EQ(lines.size(), 3u);  // the folder line first
    const std::regex odd(R"(KWT :: ERROR \[Quorvalline_Parameters\.cpp:\d+:ParamsSetup\] :: )"
                         R"(Unimplemented parameter: 6, name: Odd, id: 30)");
    EXPECT_TRUE(std::regex_match(lines[1], odd)) << lines[1];
    EXPECT_NE(lines[2].find("Unimplemented parameter: 13, name: Later, id: 31"), std::string::npos) << lines[2];
}

// Rows 1 and 2 take calls 1 and 2, and the inserted unimplemented row makes no call. The next
// row's call fails, and that failure returns at once, before num_params is written.
TEST_F(Registration, AddParamFailureIsReturnedAtOnce) {
    host.failOnCall = 3;
    host.failure = PF_Err_OUT_OF_MEMORY;
    std::vector<UserParam> table = parameters;
    table.insert(table.begin() + 3, {.diskId = 40, .kind = param::UserParamType(6), .name = "Odd"});
    EXPECT_EQ(registerTable(table), PF_Err_OUT_OF_MEMORY);
    EXPECT_EQ(host.added.size(), 2u);
    EXPECT_EQ(out.num_params, -1);
}

TEST_F(Registration, RowsThatBreakTheirKindsRulesThrow) {
    // Builds a slider row with one change applied. Each broken row must throw, and none may reach
    // the host.
    const auto slider = [](auto change) {
        UserParam row{.diskId = 9, .kind = param::FloatSlider, .name = "S", .value = std::nullopt, .defaultValue = 1.0f};
        change(row);
        return row;
    };
    const std::vector<UserParam> broken{
        slider([](UserParam& r) { r.minValue.reset(); }),
        slider([](UserParam& r) { r.maxValue.reset(); }),
        slider([](UserParam& r) { r.precision.reset(); }),
        slider([](UserParam& r) { r.displayFlags.reset(); }),
        slider([](UserParam& r) { r.paramFlags.reset(); }),
        slider([](UserParam& r) { r.defaultValue = true; }),
        {.diskId = 9, .kind = param::Checkbox, .name = "C", .defaultValue = true, .paramFlags = std::nullopt},
        {.diskId = 9, .kind = param::Checkbox, .name = "C", .defaultValue = 1.0f},
        {.diskId = 9, .kind = param::Angle, .name = "A", .defaultValue = int32_t(1)},
        {.diskId = 9, .kind = param::LayerParam, .name = "L", .defaultValue = 1.0f},
    };
    for (const UserParam& row : broken) {
        EXPECT_THROW(registerTable({row}), std::exception) << row.name;
        EXPECT_TRUE(host.added.empty()) << row.name;
    }
}

TEST_F(Registration, PopupsThatBreakTheirRulesFailTheirAssertion) {
    const std::vector<UserParam> broken{
        {.diskId = 9, .kind = param::Popup, .name = "P", .value = param::Value(1.0f), .defaultValue = int32_t(1)},
        {.diskId = 9, .kind = param::Popup, .name = "P", .value = std::nullopt, .defaultValue = int32_t(1)},
        {.diskId = 9, .kind = param::Popup, .name = "P", .value = param::Value(std::string("a|b")), .defaultValue = 1.0f},
    };
    for (const UserParam& row : broken) {
#ifdef NDEBUG
        // Without assertions, reading the missing or mistyped member throws instead.
        EXPECT_THROW(registerTable({row}), std::exception);
#else
        // The failed assertion aborts the death test's child process, which the test checks for.
        EXPECT_DEATH(registerTable({row}), "");
#endif
    }
}

// A parameter array as the host hands it over, every entry of the type its row registers as.
struct ParameterArray {
    // Every entry is pushed before any pointer is taken, because push_back may reallocate and move
    // the entries.
    ParameterArray() {
        for (const UserParam& row : parameters) {
            PF_ParamDef def{};
            // Kinds other than these three are given PF_Param_NO_DATA.
            def.param_type = row.kind == param::Popup        ? PF_Param_POPUP
                             : row.kind == param::FloatSlider ? PF_Param_FLOAT_SLIDER
                             : row.kind == param::Checkbox    ? PF_Param_CHECKBOX
                                                              : PF_Param_NO_DATA;
            entries.push_back(def);
        }
        for (PF_ParamDef& e : entries) pointers.push_back(&e);
    }
    PF_ParamDef& byDiskId(int32_t diskId) { return entries[size_t(param::getID(diskId, parameters))]; }
    std::vector<PF_ParamDef> entries;
    std::vector<PF_ParamDef*> pointers;
};

TEST(Presets, AreWrittenAsValuesMarkedChanged) {
    ParameterArray params;
    AEGP_EffectRefH ref = nullptr;
    // Each value written is flagged 1 in change_flags, and controls the preset does not touch keep
    // 0.
    EXPECT_EQ(ApplyPreset(nullptr, ref, params.pointers.data(), 5), PF_Err_NONE);
    EXPECT_EQ(params.byDiskId(param::kIterations).u.fs_d.value, 6.0);
    EXPECT_EQ(params.byDiskId(param::kMultiplier).u.fs_d.value, 100.0);
    EXPECT_EQ(params.byDiskId(param::kPreset).u.pd.value, 1);
    for (int32_t id : {param::kIterations, param::kSecondDisplace, param::kDisplace, param::kChromatic, param::kAdding,
                       param::kPower, param::kMultiplier, param::kPreset}) {
        EXPECT_EQ(params.byDiskId(id).uu.change_flags, 1) << id;
    }
    for (int32_t id : {param::kUniformDisplace, param::kOutputAlpha, param::kSeed}) {
        EXPECT_EQ(params.byDiskId(id).uu.change_flags, 0) << id;
    }
}

// With assertions off, the first mistyped control stops the preset with the type error. Values
// written earlier stay flagged, and later ones are never written. Only the Windows build logs the
// error line; elsewhere the log holds just the folder line.
TEST(Presets, AControlOfAnotherTypeStopsThePresetWithItsTypeError) {
    const LogFile log;
    ParameterArray params;
    params.byDiskId(param::kChromatic).param_type = PF_Param_CHECKBOX;  // "Chromatic", the second value written
    AEGP_EffectRefH ref = nullptr;
#ifdef NDEBUG
    EXPECT_EQ(ApplyPreset(nullptr, ref, params.pointers.data(), 4), PF_Err_UNRECOGNIZED_PARAM_TYPE);
    EXPECT_EQ(params.byDiskId(param::kAdding).uu.change_flags, 1);  // "Adding", written first
    EXPECT_EQ(params.byDiskId(param::kChromatic).uu.change_flags, 0);
    EXPECT_EQ(params.byDiskId(param::kIterations).uu.change_flags, 0);  // nothing after it
    const std::vector<std::string> lines = log.lines();
#if QV_TARGET_WINDOWS
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(R"(KWT :: ERROR \[Quorvalline_Parameters\.cpp:\d+:)"
                                                      R"(ApplyPreset::<lambda_1>::operator \(\)\] :: )"
                                                      R"(Please implement this param type: 4)")))
        << lines[1];
#else
    EXPECT_EQ(lines.size(), 1u);
#endif
#else
    EXPECT_DEATH(ApplyPreset(nullptr, ref, params.pointers.data(), 4), "");
#endif
}

}  // namespace
