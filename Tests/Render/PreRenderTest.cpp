// Pre-render through both forms in the stand-in host, with the command's records made here: the controls read at
// the current time into the kernel parameter block, the input layer's request and placement, the output
// rectangles, and the block handed over whatever fails.
#include <gtest/gtest.h>

#include <array>
#include <numbers>

#include "GPU/GPUWorlds.h"
#include "Kernel_Data.h"
#include "Quorvalline_Parameters.h"
#include "RenderSupport.h"

namespace qvtest {
namespace {

std::array<A_long, 4> sides(const PF_LRect& r) { return {r.left, r.top, r.right, r.bottom}; }

// The input layer as the test answers its checkout, and what the effect asked for.
struct LayerCheckout {
    PF_Err result = PF_Err_NONE;
    PF_CheckoutResult answer{};
    int calls = 0;
    PF_ParamIndex index = -1;
    A_long checkoutId = -1;
    PF_RenderRequest request{};
    A_long time = 0, timeStep = 0;
    A_u_long timeScale = 0;
};
LayerCheckout* layer = nullptr;

PF_Err checkoutLayer(PF_ProgPtr, PF_ParamIndex index, A_long checkoutId, const PF_RenderRequest* request, A_long time,
                     A_long timeStep, A_u_long timeScale, PF_CheckoutResult* result) {
    ++layer->calls;
    layer->index = index;
    layer->checkoutId = checkoutId;
    layer->request = *request;
    layer->time = time;
    layer->timeStep = timeStep;
    layer->timeScale = timeScale;
    if (layer->result == PF_Err_NONE) *result = layer->answer;
    return layer->result;
}

class PreRender : public ::testing::TestWithParam<Form> {
protected:
    PreRender() {
        layer = &checkout;
        checkout.answer.result_rect = PF_LRect{-10, 5, 1910, 1085};
        checkout.answer.max_result_rect = checkout.answer.result_rect;
        PF_InData& in_data = rendering.effect.inData();
        in_data.width = 1920;
        in_data.height = 1080;
        in_data.current_time = 12;
        in_data.time_step = 1;
        in_data.time_scale = 24;
    }
    ~PreRender() override {
        release();
        layer = nullptr;
    }

    PF_Err preRender() {
        release();
        output = PF_PreRenderOutput{};
        output.result_rect = presetResult;
        output.max_result_rect = presetMax;
        output.flags = 0x100;
        PF_PreRenderCallbacks callbacks{checkoutLayer};
        PF_PreRenderExtra extra{&input, &output, &callbacks};
        return rendering.effect.send(PF_Cmd_SMART_PRE_RENDER, &extra);
    }
    const KernelData& block() const { return *static_cast<const KernelData*>(output.pre_render_data); }
    // The host gives the block back when it is done with the frame.
    void release() {
        if (output.pre_render_data) output.delete_pre_render_data_func(output.pre_render_data);
        output.pre_render_data = nullptr;
    }
    void setControl(A_long diskId, double value) { rendering.setControl(diskId, value); }

    RenderingEffect rendering{GetParam()};
    LayerCheckout checkout;
    PF_PreRenderInput input{};
    PF_PreRenderOutput output{};
    PF_LRect presetResult{}, presetMax{};
};

float radians(double degrees) { return float(std::numbers::pi * degrees / 180.0); }

// Sliders divided into the kernels' units (whole numbers truncated toward zero), switches as booleans, angles in
// radians, the time offset doubled.
TEST_P(PreRender, ControlsBecomeTheKernelsUnits) {
    struct Case {
        const char* name;
        A_long diskId;
        double value;
        float KernelData::*field;
        float expected;
    };
    const Case floats[] = {
        {"Time Offset 90", param::kTimeOffset, 90, &KernelData::time, float(std::numbers::pi)},
        {"Time Offset 0", param::kTimeOffset, 0, &KernelData::time, 0.0f},
        {"Time Offset -45", param::kTimeOffset, -45, &KernelData::time, float(-std::numbers::pi / 2)},
        {"Displace 100", param::kDisplace, 100, &KernelData::x_displace, 0.1f},
        {"second displacement 25", param::kSecondDisplace, 25, &KernelData::y_displace, 0.025f},
        {"Chromatic 50", param::kChromatic, 50, &KernelData::chromatic, 0.5f},
        {"Adding 30", param::kAdding, 30, &KernelData::adding, 0.3f},
        {"Power 300", param::kPower, 300, &KernelData::power, 3.0f},
        {"Multiplier 250", param::kMultiplier, 250, &KernelData::multiplier, 2.5f},
        {"Hue 180", param::kHue, 180, &KernelData::hue, radians(180)},
        {"Displace Angle -90", param::kDisplaceAngle, -90, &KernelData::angle, radians(-90)},
    };
    for (const Case& c : floats) {
        SCOPED_TRACE(c.name);
        setControl(c.diskId, c.value);
        ASSERT_EQ(preRender(), PF_Err_NONE);
        EXPECT_FLOAT_EQ(block().*c.field, c.expected);
    }

    const std::tuple<A_long, double, int32_t KernelData::*, int32_t> whole[] = {
        {param::kIterations, 8.7, &KernelData::iterations, 8},
        {param::kSeed, -3.9, &KernelData::seed, -3},
        {param::kSeed, 3.9, &KernelData::seed, 3}};
    for (const auto& [diskId, value, field, expected] : whole) {
        setControl(diskId, value);
        ASSERT_EQ(preRender(), PF_Err_NONE);
        EXPECT_EQ(block().*field, expected) << value;
    }

    const std::tuple<A_long, bool KernelData::*> switches[] = {
        {param::kOutputAlpha, &KernelData::output_alpha},
        {param::kFollowCompTime, &KernelData::is_follow_time},
        {param::kUniformDisplace, &KernelData::is_uniform_displace}};
    for (const auto& [diskId, field] : switches) {
        for (const int value : {0, 1}) {
            setControl(diskId, value);
            ASSERT_EQ(preRender(), PF_Err_NONE);
            EXPECT_EQ(block().*field, value == 1) << diskId;
        }
    }
}

// Controls are read at the host's current time, which the block also carries in seconds.
TEST_P(PreRender, ControlsAndCompTimeAtTheCurrentTime) {
    rendering.effect.params().animate(rendering.effect.params().indexOf(param::kDisplace), {{0.0, 0.0}, {4.0, 100.0}});
    PF_InData& in_data = rendering.effect.inData();
    in_data.current_time = 48;
    in_data.time_scale = 24;
    ASSERT_EQ(preRender(), PF_Err_NONE);
    EXPECT_EQ(block().comp_time, 2.0f);
    EXPECT_FLOAT_EQ(block().x_displace, 0.05f);

    in_data.current_time = 1001;
    in_data.time_scale = 30000;
    ASSERT_EQ(preRender(), PF_Err_NONE);
    EXPECT_EQ(block().comp_time, 1001.0f / 30000.0f);
}

// The whole input is asked for, under checkout id 0, at the current time: as far each way as the host's largest
// frame, so that no layer is cut. Only the rectangle and the treatment of transparent pixels differ from the host's
// own request.
TEST_P(PreRender, AsksForTheWholeInputLayer) {
    input.output_request.rect = PF_LRect{1, 2, 30, 40};
    input.output_request.field = PF_Field_UPPER;
    input.output_request.channel_mask = 0x7;
    input.output_request.preserve_rgb_of_zero_alpha = false;
    ASSERT_EQ(preRender(), PF_Err_NONE);
    EXPECT_EQ(checkout.calls, 1);
    EXPECT_EQ(checkout.index, 0);
    EXPECT_EQ(checkout.checkoutId, 0);
    constexpr A_long kFar = host::kLargestFrameSide;
    EXPECT_EQ(sides(checkout.request.rect), (std::array<A_long, 4>{-kFar, -kFar, kFar, kFar}));
    EXPECT_EQ(checkout.request.field, PF_Field_UPPER);
    EXPECT_EQ(checkout.request.channel_mask, 0x7);
    EXPECT_TRUE(checkout.request.preserve_rgb_of_zero_alpha);
    EXPECT_EQ(checkout.time, 12);
    EXPECT_EQ(checkout.timeStep, 1);
    EXPECT_EQ(checkout.timeScale, 24u);

    EXPECT_EQ(block().originH, -10);
    EXPECT_EQ(block().originV, 5);
    EXPECT_EQ(output.flags, 0x103);  // GPU render possible and extra pixels, the host's bits kept
    EXPECT_EQ(output.delete_pre_render_data_func != nullptr, true);
}

// The output is the layer at the current downsampling (rounded up), with its corner at the origin wherever the
// input lies, joined with what the host already put in the rectangles.
TEST_P(PreRender, OutputIsTheWholeLayerAtTheCurrentDownsampling) {
    struct Case {
        const char* name;
        A_long width, height;
        PF_RationalScale downsampleX, downsampleY;
        PF_LRect preset;
        std::array<A_long, 4> expected;
    };
    const Case cases[] = {
        {"full resolution", 1921, 1080, {1, 1}, {1, 1}, {}, {0, 0, 1921, 1080}},
        {"half resolution", 1921, 1080, {1, 2}, {1, 2}, {}, {0, 0, 961, 540}},
        {"third resolution", 1921, 1081, {1, 3}, {1, 3}, {}, {0, 0, 641, 361}},
        {"rectangles already set", 1921, 1080, {1, 1}, {1, 1}, {-5, -6, 100, 50}, {-5, -6, 1921, 1080}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PF_InData& in_data = rendering.effect.inData();
        in_data.width = c.width;
        in_data.height = c.height;
        in_data.downsample_x = c.downsampleX;
        in_data.downsample_y = c.downsampleY;
        presetResult = presetMax = c.preset;
        ASSERT_EQ(preRender(), PF_Err_NONE);
        EXPECT_EQ(sides(output.result_rect), c.expected);
        EXPECT_EQ(sides(output.max_result_rect), c.expected);
    }
}

// An input without a maximum rectangle hands its own rectangles on, joined with the host's.
TEST_P(PreRender, InputWithoutAMaximumRectangleGivesItsOwnRectangles) {
    checkout.answer.result_rect = PF_LRect{3, 4, 50, 60};
    checkout.answer.max_result_rect = PF_LRect{};
    ASSERT_EQ(preRender(), PF_Err_NONE);
    EXPECT_EQ(sides(output.result_rect), (std::array<A_long, 4>{3, 4, 50, 60}));
    EXPECT_EQ(sides(output.max_result_rect), (std::array<A_long, 4>{0, 0, 0, 0}));

    presetResult = presetMax = PF_LRect{0, 0, 10, 10};
    ASSERT_EQ(preRender(), PF_Err_NONE);
    EXPECT_EQ(sides(output.result_rect), (std::array<A_long, 4>{0, 0, 50, 60}));
    EXPECT_EQ(sides(output.max_result_rect), (std::array<A_long, 4>{0, 0, 10, 10}));
}

// A failed read ends the reads and skips the layer checkout; a failed layer checkout leaves the placement and the
// rectangles alone. Either way the block is handed over for the host to release, and the code comes back. Every
// parameter checkout, a failed one included, is checked in again.
TEST_P(PreRender, FailuresStillHandTheBlockOver) {
    struct Case {
        const char* name;
        const char* call;  // the host callback that fails, from its n-th call
        int fromCall;
        bool layerCheckedOut;
        float xDisplace, chromatic, adding;  // the first read, the failing fifth one, the sixth
        int reads;                           // parameter checkouts, and as many checkins
    };
    const Case cases[] = {
        {"first parameter checkout", "checkout_param", 1, false, 0.0f, 0.0f, 0.0f, 1},
        {"fifth parameter checkout", "checkout_param", 5, false, 0.001f, 0.0f, 0.0f, 5},
        {"fifth parameter checkin", "checkin_param", 5, false, 0.001f, 0.5f, 0.0f, 5},
        {"last parameter checkout", "checkout_param", 14, false, 0.001f, 0.5f, 0.5f, 14},
        {"layer checkout", nullptr, 0, true, 0.001f, 0.5f, 0.5f, 14},
    };
    host::Faults& faults = rendering.app.faults();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        faults.clear();
        if (c.call) faults.fail(c.call, PF_Err_OUT_OF_MEMORY, c.fromCall, 1);
        checkout.result = c.call ? PF_Err_NONE : PF_Err_OUT_OF_MEMORY;
        checkout.calls = 0;
        const int checkoutsBefore = faults.calls("checkout_param");
        const int checkinsBefore = faults.calls("checkin_param");
        EXPECT_EQ(preRender(), PF_Err_OUT_OF_MEMORY);
        EXPECT_EQ(faults.calls("checkout_param") - checkoutsBefore, c.reads);
        EXPECT_EQ(faults.calls("checkin_param") - checkinsBefore, c.reads);
        ASSERT_NE(output.pre_render_data, nullptr);
        EXPECT_NE(output.delete_pre_render_data_func, nullptr);
        EXPECT_EQ(output.flags, 0x103);
        EXPECT_EQ(checkout.calls, c.layerCheckedOut ? 1 : 0);
        EXPECT_FLOAT_EQ(block().x_displace, c.xDisplace);
        EXPECT_FLOAT_EQ(block().chromatic, c.chromatic);
        EXPECT_FLOAT_EQ(block().adding, c.adding);
        EXPECT_EQ(block().originH, 0);
        EXPECT_EQ(block().originV, 0);
        EXPECT_EQ(sides(output.result_rect), (std::array<A_long, 4>{0, 0, 0, 0}));
        EXPECT_EQ(sides(output.max_result_rect), (std::array<A_long, 4>{0, 0, 0, 0}));
    }
}

TEST_P(PreRender, ReleasingNoBlockDoesNothing) {
    ASSERT_EQ(preRender(), PF_Err_NONE);
    output.delete_pre_render_data_func(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Forms, PreRender, ::testing::Values(Form::Windows, Form::MacOS),
                         [](const auto& info) { return formName(info.param); });

}  // namespace
}  // namespace qvtest
