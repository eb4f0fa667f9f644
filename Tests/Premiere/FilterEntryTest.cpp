// The GPU filter's entry point and instances through the built modules: start-up and shutdown, the filter table,
// creation and disposal of instances, failed kernel builds, and the operations the filter leaves to the kit.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>

#include "LoadedFilter.h"

namespace {

using qvtest::Form;
using qvtest::LoadedFilter;

// Every test runs once per form through the instantiation at the end of the file.
class FilterEntry : public ::testing::TestWithParam<Form> {};

TEST_P(FilterEntry, StartupOffersOneFilterAtIndexZero) {
    LoadedFilter loaded(GetParam());
    // The entry point is found by its exported name; null means the module does not export it.
    auto* entry = reinterpret_cast<PrGPUFilterEntry>(loaded.loaded.module.symbol("xGPUFilterEntry"));
    ASSERT_NE(entry, nullptr);

    // The index passed in, the expected result, and the index afterwards, since the entry writes
    // the index back.
    struct Case {
        int32_t index;
        prSuiteError result;
        int32_t indexAfter;
    };
    // Only index 0 is the module's filter; a negative index is moved one up and still answered.
    for (const Case& c : {Case{0, suiteError_NoError, 0}, Case{1, suiteError_InvalidParms, 1},
                          Case{INT_MAX, suiteError_InvalidParms, INT_MAX}, Case{-1, suiteError_NoError, 0},
                          Case{INT_MIN, suiteError_NoError, INT_MIN + 1}}) {
        // A copy, because the entry takes the index by pointer and may change it.
        int32_t index = c.index;
        PrGPUFilter filter{};
        PrGPUFilterInfo info{};
        // Preset values: an answered call sets the version to 2 and clears the match name, and a
        // refused call leaves both. For example, -1 becomes 0 and INT_MIN becomes INT_MIN + 1,
        // while INT_MAX is refused unchanged.
        info.outInterfaceVersion = 99;
        std::strcpy(info.outMatchName, "untouched");
        EXPECT_EQ(entry(PrGPUFilterInterfaceVersion, &index, true, loaded.filter.suites(), &filter, &info), c.result)
            << c.index;
        EXPECT_EQ(index, c.indexAfter) << c.index;
        const bool answered = c.result == suiteError_NoError;
        EXPECT_EQ(info.outInterfaceVersion, answered ? 2u : 99u) << c.index;
        EXPECT_STREQ(info.outMatchName, answered ? "" : "untouched") << c.index;
        // The filter table is filled whatever the index.
        EXPECT_TRUE(filter.CreateInstance && filter.DisposeInstance && filter.GetFrameDependencies &&
                    filter.Precompute && filter.Render)
            << c.index;
    }
    // Shutdown must still succeed after all these entry calls.
    EXPECT_EQ(loaded.filter.shutdown(), suiteError_NoError);
}

TEST_P(FilterEntry, AnInstanceBuildsItsKernelsAndGivesEverythingBackWhenDisposed) {
    LoadedFilter loaded(GetParam());
    host::HostApplication& app = loaded.app();
    // Counted before the instance, so only suites acquired for the instance are measured.
    const long suitesBefore = app.suites().outstanding();
    {
        host::FilterInstance instance(loaded.filter, loaded.params());
        EXPECT_EQ(instance.creation(), suiteError_NoError);
        EXPECT_TRUE(instance.alive());
        EXPECT_EQ(app.premiere().filterInstances(), 1);
        // The kit's seven suites and the filter's time suite.
        EXPECT_EQ(app.suites().outstanding(), suitesBefore + 8);
        EXPECT_EQ(app.suites().acquisitions(kPrSDKTimeSuite, kPrSDKTimeSuiteVersion), 1);

        // Disposal must give back all eight suites and bring the host's instance count to zero.
        EXPECT_EQ(instance.dispose(), suiteError_NoError);
        EXPECT_FALSE(instance.alive());
        EXPECT_EQ(app.premiere().filterInstances(), 0);
        EXPECT_EQ(app.suites().outstanding(), suitesBefore);
    }
    // The device framework depends on the form: OpenCL on Windows, Metal on macOS. The
    // initialization line names it once the device is set up.
    const std::string framework = GetParam() == Form::Windows ? "OpenCL" : "Metal";
    const std::vector<std::string> log = loaded.log();
    EXPECT_NE(std::find(log.begin(), log.end(), "KWT :: Initialized new device: " + framework), log.end());
}

TEST_P(FilterEntry, TheKitAnswersNotImplementedForFrameDependenciesAndPrecompute) {
    LoadedFilter loaded(GetParam());
    host::FilterInstance instance(loaded.filter, loaded.params());
    ASSERT_TRUE(instance.alive());
    // The same render parameters serve both calls, which never get as far as using them.
    const PrGPUFilterRenderParams params{0, 0, 16, 16, 1, 1, prFieldsNone};
    int32_t query = 0;
    PrGPUFilterFrameDependency dependency{};
    EXPECT_EQ(instance.getFrameDependencies(params, &query, &dependency), suiteError_NotImplemented);
    EXPECT_EQ(instance.precompute(params, 0, nullptr), suiteError_NotImplemented);
    // This pins the raw bit pattern the host sees for suiteError_NotImplemented.
    EXPECT_EQ(static_cast<uint32_t>(suiteError_NotImplemented), 0x80000004u);
}

// A framework the form cannot build kernels for: the object is deleted, nothing stays acquired, and its
// destructor disposed of the (empty) kernel list.
TEST_P(FilterEntry, AFailedKernelBuildDeletesTheObject) {
    const Form form = GetParam();
    // Each form is given the framework it cannot build for: Metal on Windows, OpenCL on macOS.
    LoadedFilter loaded(form, form == Form::Windows ? PF_GPU_Framework_METAL : PF_GPU_Framework_OPENCL);
    host::HostApplication& app = loaded.app();
    const long suitesBefore = app.suites().outstanding();
    {
        host::FilterInstance instance(loaded.filter, loaded.params());
        // Creation fails with suiteError_Fail, the host counts no instance, and every suite taken
        // during creation is back.
        EXPECT_EQ(instance.creation(), suiteError_Fail);
        EXPECT_FALSE(instance.alive());
        EXPECT_EQ(app.premiere().filterInstances(), 0);
        EXPECT_EQ(app.suites().outstanding(), suitesBefore);
    }
    // The error text differs by form, but both error lines name the shared GPU header and
    // InitializeGPU.
    const std::string message = form == Form::Windows ? "Metal is not available" : "Unsupported GPU type";
    EXPECT_TRUE(qvtest::containsErrorLine(
        loaded.log(), qvtest::errorLine("Quorvalline_AePrGPU_Functions.h", "InitializeGPU", message)));
}

TEST_P(FilterEntry, AnInstanceWithoutItsSuitesOrDeviceIsNotKept) {
    // The name reported when the case fails, and the change made to a fresh filter's host before
    // the instance is created.
    struct Case {
        const char* what;
        std::function<void(LoadedFilter&)> arrange;
    };
    const std::vector<Case> cases = {
        {"no time suite", [](LoadedFilter& l) { l.app().suites().withhold(kPrSDKTimeSuite, kPrSDKTimeSuiteVersion); }},
        {"no memory manager",
         [](LoadedFilter& l) { l.app().suites().withhold(kPrSDKMemoryManagerSuite, kPrSDKMemoryManagerSuiteVersion); }},
        {"device information fails",
         [](LoadedFilter& l) { l.app().faults().fail("PrSDKGPUDeviceSuite::GetDeviceInfo", suiteError_Fail); }},
        // CUDA goes no further here than its runtime: no device.
        {"CUDA without a device", [](LoadedFilter& l) { l.app().gpu().useFramework(PF_GPU_Framework_CUDA); }},
    };
    for (const Case& c : cases) {
        // A new filter for each case, so that a withheld suite or injected fault does not reach
        // the next case.
        LoadedFilter loaded(GetParam());
        // Counted before arranging, so every suite the failed creation took must be given back.
        const long suitesBefore = loaded.app().suites().outstanding();
        c.arrange(loaded);
        host::FilterInstance instance(loaded.filter, loaded.params());
        // Only a negative result is required, since the failing step decides the exact code.
        EXPECT_LT(instance.creation(), 0) << c.what;
        EXPECT_FALSE(instance.alive()) << c.what;
        EXPECT_EQ(loaded.app().suites().outstanding(), suitesBefore) << c.what;
    }
}

// Each instantiation is named by its form through formName.
INSTANTIATE_TEST_SUITE_P(BothForms, FilterEntry, ::testing::ValuesIn(qvtest::bothForms()), qvtest::formName);

}  // namespace
