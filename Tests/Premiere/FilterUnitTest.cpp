// The filter's code on its own, in one form: Premiere's framework numbers and a fresh filter object.
#include <gtest/gtest.h>

#include <memory>

#include "Quorvalline_PrGPU.h"

namespace {

TEST(GetGPUType, MapsPremieresFrameworkNumbers) {
    struct Case {
        int32_t framework;
        int expected;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{3, -1}, Case{-1, -1}, Case{7, -1}}) {
        EXPECT_EQ(static_cast<int>(GetGPUType(static_cast<PrGPUDeviceFramework>(c.framework))), c.expected)
            << c.framework;
    }
}

// The object is created as the kit creates it, zero-filled: no kernels until Initialize builds them, so
// disposing of it releases nothing.
TEST(GPUQuorvalline, AFreshObjectHasNoKernels) {
    auto object = std::make_unique<GPUQuorvalline>();
    for (const KernelEntry& entry : object->kernels().entries) {
        EXPECT_EQ(entry.kernel, nullptr);
        EXPECT_EQ(entry.name[0], '\0');
    }
}

}  // namespace
