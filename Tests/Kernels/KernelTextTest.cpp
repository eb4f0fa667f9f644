// The embedded kernel texts are self-contained preprocessed sources.

#include "Quorvalline_Kernel_Metal.h"
#include "Quorvalline_Kernel_OpenCL.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

struct EmbeddedText {
    const char* name;
    const char* text;
};
// Each embedded text is paired with the label that SCOPED_TRACE prints, so a failure names the
// framework whose text broke.
const EmbeddedText kTexts[] = {{"OpenCL", kQuorvalline_Kernel_OpenCLString}, {"Metal", kQuorvalline_Kernel_MetalString}};

TEST(KernelTexts, NoIncludesOfOurOwnAndNoComments) {
    for (const EmbeddedText& t : kTexts) {
        SCOPED_TRACE(t.name);
        const std::string text = t.text;
        // Only angle-bracket includes may remain, such as <metal_stdlib>, which is checked below.
        EXPECT_THAT(text, Not(HasSubstr("include \"")));
        EXPECT_THAT(text, Not(HasSubstr("//")));
        EXPECT_THAT(text, Not(HasSubstr("/*")));
        // Neither macro-layer name may survive, because each text must come out fully expanded.
        EXPECT_THAT(text, Not(HasSubstr("GK_KERNEL_FUNCTION")));
        EXPECT_THAT(text, Not(HasSubstr("BOOST_PP")));
    }
}

TEST(KernelTexts, EachFormDeclaresBothKernelsItsOwnWay) {
    const std::string cl = kQuorvalline_Kernel_OpenCLString;
    EXPECT_THAT(cl, HasSubstr("__kernel void MainKernel("));
    EXPECT_THAT(cl, HasSubstr("__kernel void ResizeKernel("));
    // The run-time compiler, not the build, decides about half floats.
    EXPECT_TRUE(std::regex_search(cl, std::regex(R"(#\s*ifndef GF_OPENCL_SUPPORTS_16F)")));

    const std::string metal = kQuorvalline_Kernel_MetalString;
    EXPECT_TRUE(std::regex_search(metal, std::regex(R"(#\s*include <metal_stdlib>)")));
    // Metal takes the scalar values as one record in the buffer after the last buffer. Index 3
    // therefore means MainKernel has buffers 0 to 2, and index 2 means ResizeKernel has buffers 0
    // and 1.
    EXPECT_TRUE(std::regex_search(metal, std::regex(R"(MainKernelValues\* \w+ \[\[buffer\(3\)\]\])")));
    EXPECT_TRUE(std::regex_search(metal, std::regex(R"(ResizeKernelValues\* \w+ \[\[buffer\(2\)\]\])")));
}

}  // namespace
