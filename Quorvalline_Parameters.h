// The effect's controls, described once: one row per host parameter, in host order. Everything that reads or
// writes a control at run time finds its row, and so its host index, by disk id.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "AEGP_Suites.h"
#include "AE_Effect.h"

struct DrawbotCachedImage;

namespace param {

enum UserParamType : int32_t {
    GroupStart = 0,
    GroupEnd = 1,
    InputLayer = 2,
    Popup = 3,
    AboutControl = 4,
    Checkbox = 5,
    FloatSlider = 7,
    Angle = 8,
    LayerParam = 12,
};

// The controls' disk ids: the ids under which the host stores each control in projects, so they never change.
enum DiskId : int32_t {
    kInputLayer = 0,
    kAbout = 1,
    kIterations = 2,
    kSecondDisplace = 3,  // the vertical displacement, "Y Displace" while "Uniform Displace" is off
    kDisplace = 4,
    kChromatic = 5,
    kAdding = 6,
    kPower = 7,
    kMultiplier = 8,
    kHue = 9,
    kFollowCompTime = 10,
    kTimeGroup = 11,
    kTimeOffset = 12,
    kTimeGroupEnd = 13,
    kBlendingGroup = 14,
    kBlendingGroupEnd = 15,
    kUniformDisplace = 16,
    kOutputAlpha = 17,
    kPreset = 18,
    kSeed = 19,
    kDisplaceAngle = 20,
    kTransformGroup = 21,
    kTransformGroupEnd = 22,
};

using Value = std::variant<int32_t, float, bool, std::string>;
using DefaultValue = std::variant<int32_t, float, bool, std::string, std::array<int32_t, 2>>;

struct UserParam {
    int32_t diskId;
    UserParamType kind;
    std::string name;
    std::optional<Value> value = Value(0.0f);
    DefaultValue defaultValue = 0.0f;
    std::optional<float> minValue = 0.0f;
    std::optional<float> maxValue = 100.0f;
    std::optional<int32_t> precision = 1;
    std::optional<int32_t> displayFlags = 0;
    std::optional<int32_t> paramFlags = 0;

    bool operator==(const UserParam&) const = default;
};

// The host index of the first row with the disk id; throws when the table has none.
inline int32_t getID(int32_t diskId, const std::vector<UserParam>& table) {
    for (size_t row = 0; row < table.size(); ++row) {
        if (table[row].diskId == diskId) return static_cast<int32_t>(row);
    }
    throw std::runtime_error("Parameter with given Disk ID not found");
}

inline constexpr const char* kPresetItems = "Choose Preset...|(-|Default|Gallium|Gradient Background|Super Chrome";

// The number of items of a popup's item list: the pieces between "|", an empty piece between two bars included,
// nothing after a final bar.
int32_t countPopup(const std::string& items);

// An angle in degrees as the host's 16.16 fixed-point angle value, truncated toward zero.
PF_Fixed angleToFixed(float degrees);

// Panel updates of one control at a host index: a new name, or shown enabled or disabled.
PF_Err setName(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], int index, const char* name);
PF_Err setDisabled(PF_InData* in_data, PF_ParamDef* params[], int index, PF_Boolean disabled);
void setBitFlag(int mask, bool on, int* flags);

}  // namespace param

inline const std::vector<param::UserParam> parameters = {
    {.diskId = param::kInputLayer,        .kind = param::InputLayer,   .name = "undefined"},
    {.diskId = param::kAbout,             .kind = param::AboutControl, .name = "About"},
    {.diskId = param::kPreset,            .kind = param::Popup,        .name = "Preset", .value = param::Value(std::string(param::kPresetItems)),
     .defaultValue = int32_t(1), .minValue = std::nullopt, .maxValue = std::nullopt, .precision = std::nullopt,
     .displayFlags = std::nullopt, .paramFlags = PF_ParamFlag_SUPERVISE | PF_ParamFlag_CANNOT_TIME_VARY},
    {.diskId = param::kIterations,        .kind = param::FloatSlider,  .name = "Iterations", .value = std::nullopt, .defaultValue = 8.0f,
     .minValue = 1.0f, .maxValue = 20.0f, .precision = PF_Precision_INTEGER},
    {.diskId = param::kSeed,              .kind = param::FloatSlider,  .name = "Seed", .value = std::nullopt, .defaultValue = 0.0f,
     .minValue = -1000.0f, .maxValue = 1000.0f, .precision = PF_Precision_INTEGER},
    {.diskId = param::kTimeGroup,         .kind = param::GroupStart,   .name = "Time"},
    {.diskId = param::kFollowCompTime,    .kind = param::Checkbox,     .name = "Follow Comp Time", .value = std::nullopt, .defaultValue = true},
    {.diskId = param::kTimeOffset,        .kind = param::Angle,        .name = "Time Offset", .value = std::nullopt, .defaultValue = 0.0f},
    {.diskId = param::kTimeGroupEnd,      .kind = param::GroupEnd,     .name = "undefined"},
    {.diskId = param::kTransformGroup,    .kind = param::GroupStart,   .name = "Transform"},
    {.diskId = param::kUniformDisplace,   .kind = param::Checkbox,     .name = "Uniform Displace", .value = std::nullopt, .defaultValue = true,
     .minValue = std::nullopt, .maxValue = std::nullopt, .precision = std::nullopt, .displayFlags = std::nullopt,
     .paramFlags = PF_ParamFlag_SUPERVISE | PF_ParamFlag_START_COLLAPSED},
    {.diskId = param::kDisplace,          .kind = param::FloatSlider,  .name = "Displace", .value = std::nullopt, .defaultValue = 1.0f},
    {.diskId = param::kSecondDisplace,    .kind = param::FloatSlider,  .name = "", .value = std::nullopt, .defaultValue = 1.0f,
     .displayFlags = PF_PUI_DISABLED},
    {.diskId = param::kDisplaceAngle,     .kind = param::Angle,        .name = "Displace Angle", .value = std::nullopt, .defaultValue = 0.0f},
    {.diskId = param::kTransformGroupEnd, .kind = param::GroupEnd,     .name = "undefined"},
    {.diskId = param::kHue,               .kind = param::Angle,        .name = "Hue", .value = std::nullopt, .defaultValue = 0.0f},
    {.diskId = param::kChromatic,         .kind = param::FloatSlider,  .name = "Chromatic", .value = std::nullopt, .defaultValue = 50.0f,
     .precision = PF_Precision_HUNDREDTHS, .displayFlags = PF_ValueDisplayFlag_PERCENT},
    {.diskId = param::kBlendingGroup,     .kind = param::GroupStart,   .name = "Blending"},
    {.diskId = param::kAdding,            .kind = param::FloatSlider,  .name = "Adding", .value = std::nullopt, .defaultValue = 50.0f,
     .precision = PF_Precision_HUNDREDTHS, .displayFlags = PF_ValueDisplayFlag_PERCENT},
    {.diskId = param::kPower,             .kind = param::FloatSlider,  .name = "Power", .value = std::nullopt, .defaultValue = 300.0f,
     .maxValue = 1000.0f, .precision = PF_Precision_HUNDREDTHS},
    {.diskId = param::kMultiplier,        .kind = param::FloatSlider,  .name = "Multiplier", .value = std::nullopt, .defaultValue = 300.0f,
     .maxValue = 1000.0f, .precision = PF_Precision_HUNDREDTHS},
    {.diskId = param::kBlendingGroupEnd,  .kind = param::GroupEnd,     .name = "undefined"},
    {.diskId = param::kOutputAlpha,       .kind = param::Checkbox,     .name = "Output Alpha", .value = std::nullopt, .defaultValue = false},
};

// The walk of ParamsSetup over any table: adds one host parameter per row (the input-layer row is the host's own
// and is skipped) and sets num_params to the table's size. The About control is sized from `aboutImage`, which may
// be null. Returns the first add_param error at once, else 513 when a row's kind cannot be registered, else 0. A row
// whose members do not fit its kind throws.
PF_Err ParamsSetup(PF_InData* in_data, PF_OutData* out_data, const std::vector<param::UserParam>& table,
                   const DrawbotCachedImage* aboutImage);

// Writes the preset of a "Preset" popup item into the parameter array and turns the popup back to its first item;
// items without a preset change nothing.
PF_Err ApplyPreset(PF_InData* in_data, AEGP_EffectRefH& effectRef, PF_ParamDef* params[], int item);
