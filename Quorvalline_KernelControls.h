// The controls that fill the kernels' parameter block, described once for the readers of both hosts: which
// control fills which field of KernelData, in the order both read them, and how its value becomes the field's.
#pragma once

#include <numbers>
#include <type_traits>
#include <variant>

#include "Kernel_Data.h"
#include "Quorvalline_Parameters.h"

namespace param {

// What kind of value a control gives, and how it becomes its field.
enum class Conversion {
    Divided,  // a slider's value divided by the row's divisor; a whole-number field keeps it truncated toward zero
    Checked,  // a checkbox: the field is set when the value is not 0
    Radians,  // an angle's degrees, turned into radians
};

struct KernelControl {
    DiskId control;
    std::variant<float KernelData::*, kd_int32 KernelData::*, kd_bool KernelData::*> field;
    Conversion conversion;
    double divisor = 1.0;  // Divided only
};

inline constexpr KernelControl kKernelControls[] = {
    {kDisplace,        &KernelData::x_displace,          Conversion::Divided, 1000.0},
    {kSecondDisplace,  &KernelData::y_displace,          Conversion::Divided, 1000.0},
    {kIterations,      &KernelData::iterations,          Conversion::Divided},
    {kSeed,            &KernelData::seed,                Conversion::Divided},
    {kChromatic,       &KernelData::chromatic,           Conversion::Divided, 100.0},
    {kAdding,          &KernelData::adding,              Conversion::Divided, 100.0},
    {kPower,           &KernelData::power,               Conversion::Divided, 100.0},
    {kMultiplier,      &KernelData::multiplier,          Conversion::Divided, 100.0},
    {kOutputAlpha,     &KernelData::output_alpha,        Conversion::Checked},
    {kFollowCompTime,  &KernelData::is_follow_time,      Conversion::Checked},
    {kUniformDisplace, &KernelData::is_uniform_displace, Conversion::Checked},
    {kTimeOffset,      &KernelData::time,                Conversion::Radians},
    {kHue,             &KernelData::hue,                 Conversion::Radians},
    {kDisplaceAngle,   &KernelData::angle,               Conversion::Radians},
};

// Stores a control's value as its host gives it (a slider's value, a checkbox's value, an angle in degrees) into
// its field. The arithmetic is done in double precision and the result narrowed to the field.
inline void storeControl(const KernelControl& control, double value, KernelData& data) {
    double converted = value;
    switch (control.conversion) {
        case Conversion::Divided:
            converted = value / control.divisor;
            break;
        case Conversion::Checked:
            converted = value != 0.0 ? 1.0 : 0.0;
            break;
        case Conversion::Radians:
            converted = std::numbers::pi * value / 180.0;
            break;
    }
    std::visit(
        [&](auto field) {
            using Field = std::remove_reference_t<decltype(data.*field)>;
            if constexpr (std::is_same_v<Field, kd_bool>) {
                data.*field = converted != 0.0;
            } else {
                data.*field = static_cast<Field>(converted);
            }
        },
        control.field);
}

}  // namespace param
