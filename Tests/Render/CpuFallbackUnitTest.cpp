// The CPU fallback's parts on their own, in one form per program (the macOS form's rows through the dispatch
// stand-in, the Windows form's through the parallel for-each): the pixel-format depth tables, the row loop and
// the dimming pixel function.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "EffectLog.h"
#include "MachineInfo.h"
#include "Quorvalline.h"
#include "Quorvalline_CPU.h"

// One suite name per form, so that the two programs' tests stay apart in the test list.
#if QV_TARGET_WINDOWS
#define CpuParts CpuPartsInWindowsForm
#else
#define CpuParts CpuPartsInMacOSForm
#endif

namespace {

// A pixel-format code from its four characters, the first in the lowest byte.
A_long code(const char* text) {
    A_u_long value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(text[i]);
    return static_cast<A_long>(value);
}

PF_InData hostWithId(A_long applicationId) {
    PF_InData in_data{};
    in_data.appl_id = applicationId;
    return in_data;
}

TEST(CpuParts, BitDepthOfEachAfterEffectsFormat) {
    PF_InData afterEffects = hostWithId(PF_APPL_ID_AFTER_EFFECTS);
    const std::pair<const char*, int> table[] = {
        {"ae32", 32},
        {"@CDA", 32},
        {"ae16", 16},
        {"bgra", 8},
        {"vuya", 8},
        {"argb", 8},
        // Premiere Pro's own codes, and the host's "not asked yet", mean nothing here.
        {"badf", 0},
        {"Bgra", 0},
        {"ARgb", 0},
        {"v210", 0},
        {"@PQ2", 0},
        {"yuy2", 0},
    };
    for (const auto& [text, bits] : table) EXPECT_EQ(GetBitDepth(&afterEffects, code(text)), bits) << text;
}

TEST(CpuParts, BitDepthOfEachPremiereFormat) {
    PF_InData premiere = hostWithId(PF_APPL_ID_PREMIERE);
    const std::pair<int, std::vector<const char*>> table[] = {
        {8,
         {"yuy2", "yuy3", "vup7", "uyv7", "vux7", "VUYA", "bgra", "vuya", "argb", "prgb", "xrgb", "bgrp", "vuyp",
          "bgrx", "vuyx", "uyvy"}},
        {10, {"v210", "v211", "RGB1"}},
        {12, {"@PQ2", "@PQ7", "@PQP"}},
        {16, {"Bgra", "Vuya", "Argb", "Prgb", "Xrgb", "Bgrp", "Bgrx"}},
        {32, {"VUp7", "UYv7", "VUx7", "BGaL", "ARgL", "PRgL", "XRgL", "BGpL", "BGxL", "vUYa",
              "BGra", "VUya", "ARgb", "PRgb", "XRgb", "BGrp", "VUyp", "BGrx", "VUyx", "UYvy"}},
        {0, {"badf", "ae32", "ae16", "@CDA", "BGRA", "v212"}},
    };
    for (const auto& [bits, codes] : table) {
        for (const char* text : codes) EXPECT_EQ(GetBitDepth(&premiere, code(text)), bits) << text;
    }
    EXPECT_EQ(code("v210"), 0x30313276);
    EXPECT_EQ(code("UYvy"), 0x79765955);
}

TEST(CpuParts, DimHalvesColourAndKeepsAlphaAtEveryDepth) {
    PF_Pixel in8{200, 255, 1, 128}, out8{};
    EXPECT_EQ(dim<PF_Pixel>(nullptr, 0, 0, &in8, &out8), 0);
    EXPECT_EQ((std::vector<int>{out8.alpha, out8.red, out8.green, out8.blue}), (std::vector<int>{200, 127, 0, 64}));

    PF_Pixel16 in16{32768, 32768, 32767, 1}, out16{};
    EXPECT_EQ(dim<PF_Pixel16>(nullptr, 3, 4, &in16, &out16), 0);
    EXPECT_EQ((std::vector<int>{out16.alpha, out16.red, out16.green, out16.blue}),
              (std::vector<int>{32768, 16384, 16383, 0}));

    PF_PixelFloat inFloat{0.3f, 1.5f, -0.2f, 0.0f}, outFloat{};
    EXPECT_EQ(dim<PF_PixelFloat>(nullptr, 0, 0, &inFloat, &outFloat), 0);
    EXPECT_EQ(outFloat.alpha, 0.3f);
    EXPECT_EQ(outFloat.red, 0.75f);
    EXPECT_EQ(outFloat.green, -0.1f);
    EXPECT_EQ(outFloat.blue, 0.0f);
}

// A world over its own memory, rows `rowbytes` apart, filled with a byte pattern.
struct TestWorld {
    TestWorld(A_long width, A_long height, A_long rowbytes, unsigned char fill)
        : memory(size_t(rowbytes) * size_t(height) + 1, fill) {
        world.data = memory.data();
        world.width = width;
        world.height = height;
        world.rowbytes = rowbytes;
    }
    std::vector<unsigned char> memory;
    PF_LayerDef world{};
};

// Records, for every output pixel, how often the loop called the function on it and whether the two pointers
// were that pixel of the output and the same pixel of the input, inside the input.
struct Visits {
    const PF_LayerDef* input;
    const PF_LayerDef* output;
    std::vector<int> calls;
    std::vector<char> placed;  // not vector<bool>: rows on different threads would share its words
};

int visit(void* context, int x, int y, PF_PixelFloat* in, PF_PixelFloat* out) {
    auto* visits = static_cast<Visits*>(context);
    const auto offset = [](const PF_LayerDef* world, const void* pixel) {
        return static_cast<const char*>(pixel) - static_cast<const char*>(world->data);
    };
    const ptrdiff_t pixelBytes = sizeof(PF_PixelFloat);
    const bool inputPixel = x < visits->input->width && y < visits->input->height &&
                            offset(visits->input, in) == y * ptrdiff_t(visits->input->rowbytes) + x * pixelBytes;
    const bool outputPixel = offset(visits->output, out) == y * ptrdiff_t(visits->output->rowbytes) + x * pixelBytes;
    const size_t index = size_t(y) * size_t(visits->output->width) + size_t(x);
    ++visits->calls[index];
    visits->placed[index] = inputPixel && outputPixel;
    *out = PF_PixelFloat{1.0f, 1.0f, 1.0f, 1.0f};
    return 0;
}

// The loop covers the rows and columns the input shares with the output, each pixel once; the output pixels the
// input does not reach are transparent black.
TEST(CpuParts, RowLoopVisitsWhatTheInputCoversAndClearsTheRest) {
    struct Case {
        const char* name;
        A_long inputWidth, inputHeight, inputPadding;
        A_long outputWidth, outputHeight;
    };
    const Case cases[] = {
        {"same size", 7, 5, 0, 7, 5},     {"padded input rows", 7, 5, 3, 7, 5}, {"narrower input", 4, 5, 0, 7, 5},
        {"shorter input", 7, 2, 0, 7, 5}, {"smaller input", 3, 2, 1, 7, 5},     {"larger input", 9, 8, 0, 7, 5},
        {"empty input", 0, 0, 0, 3, 2},   {"one pixel", 1, 1, 0, 1, 1},
    };
    constexpr A_long kPixelBytes = sizeof(PF_PixelFloat);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld input(c.inputWidth, c.inputHeight, (c.inputWidth + c.inputPadding) * kPixelBytes, 0x3c);
        TestWorld output(c.outputWidth, c.outputHeight, c.outputWidth * kPixelBytes, 0xab);
        PF_InData in_data{};
        Visits visits{&input.world, &output.world, std::vector<int>(size_t(c.outputWidth * c.outputHeight), 0),
                      std::vector<char>(size_t(c.outputWidth * c.outputHeight), 0)};
        ASSERT_EQ(iterateParallel<PF_PixelFloat>(visit, &visits, &input.world, &output.world, &in_data), PF_Err_NONE);
        for (A_long y = 0; y < c.outputHeight; ++y) {
            for (A_long x = 0; x < c.outputWidth; ++x) {
                const size_t index = size_t(y * c.outputWidth + x);
                const bool covered = x < c.inputWidth && y < c.inputHeight;
                EXPECT_EQ(visits.calls[index], covered ? 1 : 0) << x << ", " << y;
                if (covered) {
                    EXPECT_TRUE(visits.placed[index]) << x << ", " << y;
                }
                const auto* pixel = reinterpret_cast<const PF_PixelFloat*>(output.memory.data()) + index;
                const float expected = covered ? 1.0f : 0.0f;
                EXPECT_EQ((std::vector<float>{pixel->alpha, pixel->red, pixel->green, pixel->blue}),
                          std::vector<float>(4, expected))
                    << x << ", " << y;
            }
        }
        EXPECT_EQ(output.memory.back(), 0xab);  // nothing written past the output's last row
    }
}

// An output without rows or columns calls nothing and writes nothing.
TEST(CpuParts, RowLoopOverAnEmptyOutputDoesNothing) {
    for (const auto& [width, height] : {std::pair<A_long, A_long>{0, 4}, {4, 0}, {0, 0}}) {
        TestWorld input(4, 4, 4 * sizeof(PF_Pixel), 0x11);
        TestWorld output(width, height, width * A_long(sizeof(PF_Pixel)), 0xab);
        PF_InData in_data{};
        int calls = 0;
        const auto count = [](void* context, int, int, PF_Pixel*, PF_Pixel*) {
            ++*static_cast<int*>(context);
            return 0;
        };
        EXPECT_EQ(iterateParallel<PF_Pixel>(count, &calls, &input.world, &output.world, &in_data), PF_Err_NONE);
        EXPECT_EQ(calls, 0);
        EXPECT_EQ(output.memory.back(), 0xab);
    }
}

TEST(CpuParts, RowLoopRefusesAMissingArgument) {
    TestWorld input(2, 2, 2 * sizeof(PF_Pixel16), 0), output(2, 2, 2 * sizeof(PF_Pixel16), 0);
    PF_InData in_data{};
    EXPECT_EQ(iterateParallel<PF_Pixel16>(nullptr, nullptr, &input.world, &output.world, &in_data),
              PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(iterateParallel<PF_Pixel16>(dim<PF_Pixel16>, nullptr, nullptr, &output.world, &in_data),
              PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(iterateParallel<PF_Pixel16>(dim<PF_Pixel16>, nullptr, &input.world, nullptr, &in_data),
              PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(iterateParallel<PF_Pixel16>(dim<PF_Pixel16>, nullptr, &input.world, &output.world, nullptr),
              PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(iterateParallel<PF_Pixel16>(dim<PF_Pixel16>, nullptr, &input.world, &output.world, &in_data),
              PF_Err_NONE);
}

// Without both worlds nothing is rendered, no suite is asked for and the notice is neither posted nor armed.
TEST(CpuParts, RenderWithoutBothWorldsIsRefused) {
    EffectLog log;
    TestWorld world(2, 2, 2 * sizeof(PF_Pixel), 0);
    PF_InData in_data = hostWithId(PF_APPL_ID_AFTER_EFFECTS);  // no basic suite: asking for one would crash
    PF_OutData out_data{};
    const Machine::SkeletonInfo& skeleton = Machine::SkeletonInfo::getInstance();
    for (const auto& [input, output] :
         {std::pair<PF_LayerDef*, PF_LayerDef*>{nullptr, &world.world}, {&world.world, nullptr}, {nullptr, nullptr}}) {
        EXPECT_EQ(RenderCPU(&in_data, &out_data, input, output), PF_Err_INTERNAL_STRUCT_DAMAGED);
    }
    EXPECT_FALSE(skeleton.cpuNoticeArmed);
    EXPECT_EQ(out_data.out_flags, 0);
    EXPECT_EQ(log.lines(), std::vector<std::string>(3,
                                                    "KWT :: ERROR [Quorvalline_CPU.cpp:N:RenderCPU] :: Input or "
                                                    "Output data is unavailable"));
}

}  // namespace
