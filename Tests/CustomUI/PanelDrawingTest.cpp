// The effect panel's drawing on its own, in the form this program is built as, with the status texts and the
// global data set as a test needs them: every combination of warning, device and framework, and a global data
// without a picture.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>

#include "Drawing/Drawing.h"
#include "DrawingExpectations.h"
#include "HostApplication.h"
#include "MachineInfo.h"
#include "Quorvalline.h"
#include "Quorvalline_UI_Handler.h"

namespace {

constexpr PF_LRect kArea{3, 7, 300, 29};
constexpr A_long kPictureWidth = 3;
constexpr A_long kPictureHeight = 2;
#if QV_TARGET_WINDOWS
constexpr A_long kChannels = 4;
constexpr DRAWBOT_PixelLayout kLayout = kDRAWBOT_PixelLayout_32BGR;
#else
constexpr A_long kChannels = 3;
constexpr DRAWBOT_PixelLayout kLayout = kDRAWBOT_PixelLayout_24RGB;
#endif

struct Drawn {
    PF_Err err;
    A_long outFlags;
    std::vector<host::DrawnOperation> operations;
    long unreleased;
};

class PanelDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        in.pica_basicP = app.basicSuite();
        global = app.handles().allocate(sizeof(GlobalData));
        data = new (*global) GlobalData();
        const size_t bytes = size_t(kPictureWidth * kPictureHeight * kChannels);
        picture = DrawbotCachedImage{app.handles().allocate(bytes), kChannels, kPictureWidth, kPictureHeight, kLayout};
        auto* pixels = static_cast<unsigned char*>(*picture.pixels);
        for (size_t i = 0; i < bytes; ++i) pixels[i] = static_cast<unsigned char>(10 + i);
        data->aboutImage = &picture;
        in.global_data = global;
        setTexts("", "", "");
    }
    void TearDown() override {
        setTexts("", "", "");
        app.handles().dispose(picture.pixels);
        app.handles().dispose(global);
        EXPECT_EQ(app.suites().outstanding(), 0);
        EXPECT_EQ(app.handles().totalLocks(), 0);
    }

    static void setTexts(const std::string& warning, const std::string& device, const std::string& api) {
        Machine::SystemInfo& info = *Machine::SkeletonInfo::getInstance().info;
        info.cpuOnlyWarning.set(warning);
        info.deviceName.set(device);
        info.gpuApi.set(api);
    }

    // The draw event of the About control's area, kArea, on the drawing's surface.
    static PF_EventExtra drawEvent(host::Drawing& drawing) {
        PF_EventExtra extra{};
        extra.contextH = drawing.context();
        extra.e_type = PF_Event_DRAW;
        extra.effect_win.area = PF_EA_CONTROL;
        extra.effect_win.current_frame = kArea;
        return extra;
    }

    Drawn draw() {
        host::Drawing drawing(PF_Window_EFFECT);
        PF_EventExtra extra = drawEvent(drawing);
        const PF_Err err = HandleEvent(&in, &out, nullptr, nullptr, &extra);
        return Drawn{err, extra.evt_out_flags, drawing.drawn(), drawing.objectsUnreleased()};
    }

    host::ImagePixels pictureAsDrawn() const {
        const auto* pixels = static_cast<const unsigned char*>(*picture.pixels);
        return host::ImagePixels{kPictureWidth, kPictureHeight, kPictureWidth * kChannels, kLayout,
                                 {pixels, pixels + kPictureWidth * kPictureHeight * kChannels}};
    }

    host::HostApplication app;
    PF_InData in{};
    PF_OutData out{};
    PF_Handle global = nullptr;
    GlobalData* data = nullptr;
    DrawbotCachedImage picture{};
};

TEST_F(PanelDrawing, TheStatusLineForEachStateOfTheTexts) {
    struct Case {
        std::string warning, device, api;
        std::vector<std::pair<std::u16string, DRAWBOT_ColorRGBA>> texts;  // at x = 8, then at x = 35
    };
    const std::u16string warning = u"Quorvalline cannot render using CPU only.";
    const Case cases[] = {
        {"", "", "", {}},
        {"", "", "Metal", {}},
        {"", "RTX 3080", "OpenCL", {{u"GPU:", qvtest::kLabelColor}, {u"RTX 3080 OpenCL", qvtest::kDeviceColor}}},
        {"", "RTX 3080", "", {{u"GPU:", qvtest::kLabelColor}, {u"RTX 3080", qvtest::kDeviceColor}}},
        {"Quorvalline cannot render using CPU only.", "RTX 3080", "Metal", {{warning, qvtest::kWarningColor}}},
        {"Quorvalline cannot render using CPU only.", "", "", {{warning, qvtest::kWarningColor}}},
        {"",
         "Radeon\xE2\x84\xA2 \xF0\x9F\x9A\x80",
         "Metal",
         {{u"GPU:", qvtest::kLabelColor}, {u"Radeon\u2122 \U0001F680 Metal", qvtest::kDeviceColor}}},
    };
    const float baseline = float(kArea.top + kPictureHeight + 14);
    for (const Case& c : cases) {
        setTexts(c.warning, c.device, c.api);
        std::vector<host::DrawnOperation> expected{qvtest::aboutBox(kArea, float(kPictureWidth)),
                                                   qvtest::aboutPicture(pictureAsDrawn(), kArea)};
        float x = float(kArea.left + 5);
        for (const auto& [text, color] : c.texts) {
            expected.push_back(qvtest::panelText(text, color, x, baseline));
            x += 27.0f;
        }
        const Drawn drawn = draw();
        EXPECT_EQ(drawn.err, PF_Err_NONE);
        EXPECT_EQ(drawn.outFlags, PF_EO_HANDLED_EVENT);
        EXPECT_EQ(drawn.operations, expected) << c.warning << "|" << c.device << "|" << c.api;
        EXPECT_EQ(drawn.unreleased, 0);
    }
}

// Without the picture (not loaded, no global data, global data that cannot be locked, or pixels that cannot be
// reached) the box and the status line are placed as for a picture of 0 x 0, and no image is asked for.
TEST_F(PanelDrawing, WithoutAPictureTheBoxAndTheLineSitAsForAnEmptyPicture) {
    setTexts("", "RTX 3080", "OpenCL");
    const std::vector<host::DrawnOperation> expected{
        qvtest::aboutBox(kArea, 0.0f),
        qvtest::panelText(u"GPU:", qvtest::kLabelColor, float(kArea.left + 5), float(kArea.top + 14)),
        qvtest::panelText(u"RTX 3080 OpenCL", qvtest::kDeviceColor, float(kArea.left + 32), float(kArea.top + 14))};
    const std::function<void()> withoutPicture[] = {
        [&] { data->aboutImage = nullptr; },
        [&] { in.global_data = nullptr; },
        [&] { app.faults().fail("host_lock_handle", PF_Err_OUT_OF_MEMORY, 1, 1); },
        // The picture's pixel handle gives no pointer when locked, or there is no handle.
        [&] { app.faults().fail("host_lock_handle", PF_Err_OUT_OF_MEMORY, 2, 1); },
        [&] { picture.pixels = nullptr; },
    };
    const PF_Handle pixels = picture.pixels;
    for (size_t i = 0; i < std::size(withoutPicture); ++i) {
        const int imagesAskedFor = app.faults().calls("DRAWBOT_SupplierSuite1::NewImageFromBuffer");
        withoutPicture[i]();
        const Drawn drawn = draw();
        EXPECT_EQ(drawn.err, PF_Err_NONE) << i;
        EXPECT_EQ(drawn.outFlags, PF_EO_HANDLED_EVENT) << i;
        EXPECT_EQ(drawn.operations, expected) << i;
        EXPECT_EQ(app.faults().calls("DRAWBOT_SupplierSuite1::NewImageFromBuffer"), imagesAskedFor) << i;
        data->aboutImage = &picture;
        picture.pixels = pixels;
        in.global_data = global;
        app.faults().clear();
    }
    EXPECT_EQ(app.handles().misuses(), 0);  // nothing unlocked that was not locked
}

// A host whose custom-UI suite release fails after the reference was given: nothing is drawn, the Drawbot
// suites are given back, and the release's failure is the result.
const SPBasicSuite* hostBasicSuite = nullptr;
SPErr acquireFromHost(const char* name, int32_t version, const void** suite) {
    return hostBasicSuite->AcquireSuite(name, version, suite);
}
SPErr releaseFailingForCustomUI(const char* name, int32_t version) {
    const SPErr err = hostBasicSuite->ReleaseSuite(name, version);
    return std::string(name) == kPFEffectCustomUISuite ? kSPSuiteNotFoundError : err;
}

TEST_F(PanelDrawing, AReferenceWhoseSuiteCannotBeReleasedDrawsNothing) {
    hostBasicSuite = app.basicSuite();
    SPBasicSuite failing = *app.basicSuite();
    failing.AcquireSuite = acquireFromHost;
    failing.ReleaseSuite = releaseFailingForCustomUI;
    in.pica_basicP = &failing;
    setTexts("", "RTX 3080", "OpenCL");

    host::Drawing drawing(PF_Window_EFFECT);
    PF_EventExtra extra = drawEvent(drawing);
    for (PF_WindowType window : {PF_Window_EFFECT, PF_Window_COMP}) {
        drawing.context()->w_type = window;
        EXPECT_EQ(HandleEvent(&in, &out, nullptr, nullptr, &extra), PF_Err_BAD_CALLBACK_PARAM);
        EXPECT_EQ(extra.evt_out_flags, PF_EO_NONE);
    }
    EXPECT_TRUE(drawing.drawn().empty());
    EXPECT_EQ(drawing.objectsMade(), 0);
}

}  // namespace
