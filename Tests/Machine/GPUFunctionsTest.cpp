// The shared GPU header in the Windows form: the OpenCL status texts, and which tables each GPU source unit holds
// alone and which the module shares. This file plays the After Effects unit, GPUFunctionsOtherUnit.cpp the
// Premiere Pro one.
#define QV_GPU_FAIL 512

#include <gtest/gtest.h>

#include <set>

#include "Quorvalline_AePrGPU_Functions.h"

struct GPUUnitView {
    A_long failure;
    const void* gpus;
    const void* clErrorNames;
};
GPUUnitView premiereUnitView();

namespace {

TEST(CLErrorString, WritesTheBitPatternInUpperCaseHexAndTheText) {
    const std::pair<int, const char*> cases[] = {
        {0, "Code: 0x0 (Success)"},
        {-5, "Code: 0xFFFFFFFB (Out of resources)"},
        {-20, "Code: 0xFFFFFFEC (Unknown error)"},
        {5, "Code: 0x5 (Unknown error)"},
        {-11, "Code: 0xFFFFFFF5 (Build program failure)"},
        {-46, "Code: 0xFFFFFFD2 (Invalid kernel name)"},
        {-69, "Code: 0xFFFFFFBB (Unknown error)"},
    };
    for (const auto& [code, text] : cases) EXPECT_EQ(CLErrorString(code), text) << code;
}

TEST(CLErrorString, TheTableHoldsTheStandardCodesAndNoOthers) {
    std::set<int> expected;
    for (int code = 0; code >= -19; --code) expected.insert(code);
    for (int code = -30; code >= -68; --code) expected.insert(code);
    std::set<int> held;
    for (const auto& [code, text] : CL_ERROR_NAMES) {
        held.insert(code);
        EXPECT_FALSE(text.empty()) << code;
    }
    EXPECT_EQ(held, expected);
    EXPECT_EQ(CL_ERROR_NAMES.size(), 59u);
    EXPECT_EQ(CL_ERROR_NAMES.at(-19), "Kernel argument information not available");
    EXPECT_EQ(CL_ERROR_NAMES.at(-30), "Invalid value");
    EXPECT_EQ(CL_ERROR_NAMES.at(-68), "Invalid device partition count");
}

TEST(GPUFunctions, EachUnitHasItsFailureCodeAndStatusTextsAndSharesTheFrameworkNames) {
    const GPUUnitView premiere = premiereUnitView();
    EXPECT_EQ(premiere.failure, A_long(0x80000000u));
    EXPECT_NE(premiere.clErrorNames, &CL_ERROR_NAMES);
    EXPECT_EQ(premiere.gpus, &GPUS);
    EXPECT_EQ(GPUS, (std::array<std::string, 3>{"CUDA", "OpenCL", "Metal"}));
}

}  // namespace
