// The owners of the effect's Drawbot objects, against the stand-in host's supplier: what each makes, what it
// gives back, and that what could not be made is never released.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "AEFX_SuiteHelper.h"
#include "Drawing/Drawing.h"
#include "HostApplication.h"
#include "Quorvalline_UI_Handler.h"

namespace {

// The error every injected host failure in these tests returns.
constexpr PF_Err kFault = PF_Err_OUT_OF_MEMORY;
constexpr DRAWBOT_ColorRGBA kColor{0.25f, 0.5f, 0.75f, 1.0f};

class DrawbotOwners : public ::testing::Test {
protected:
    // The starting releaseMisuses count is recorded so that TearDown can check that this test
    // released nothing the host had not made.
    void SetUp() override {
        in.pica_basicP = app.basicSuite();
        ASSERT_EQ(AEFX_AcquireDrawbotSuites(&in, nullptr, &suites), PF_Err_NONE);
        misuses = host::Drawing::releaseMisuses();
    }
    void TearDown() override {
        EXPECT_EQ(AEFX_ReleaseDrawbotSuites(&in, nullptr), PF_Err_NONE);
        EXPECT_EQ(host::Drawing::releaseMisuses(), misuses) << "something that was not made was released";
    }
    // Makes call number `nthCall` of the named supplier function fail with kFault, for one call.
    void fail(const std::string& function, int nthCall = 1) {
        app.faults().fail("DRAWBOT_SupplierSuite1::" + function, kFault, nthCall, 1);
    }

    host::HostApplication app;
    PF_InData in{};
    DRAWBOT_Suites suites{};
    host::Drawing drawing{PF_Window_EFFECT};
    long misuses = 0;
};

TEST_F(DrawbotOwners, ABrushIsMadeInItsColourAndReleasedWithItsOwner) {
    {
        // Each owner lives in its own block, so its destructor has run before the unreleased count
        // is checked.
        const ui::ColoredBrush brush(suites, drawing.supplier(), kColor);
        EXPECT_EQ(brush.err, PF_Err_NONE);
        const std::optional<host::Brush> made = drawing.get<host::Brush>(brush.brush);
        ASSERT_TRUE(made);
        EXPECT_EQ(made->color, kColor);
    }
    EXPECT_EQ(drawing.objectsUnreleased(), 0);

    fail("NewBrush");
    {
        const ui::ColoredBrush brush(suites, drawing.supplier(), kColor);
        EXPECT_EQ(brush.err, kFault);
        EXPECT_EQ(brush.brush, nullptr);
    }
    // The failed NewBrush made nothing, so the count stays at the first brush's 1.
    EXPECT_EQ(drawing.objectsMade(), 1);
}

TEST_F(DrawbotOwners, AFontOfSizeZeroTakesTheHostsDefaultSize) {
    {
        const ui::Font font(suites, drawing.supplier(), kColor, 0.0f);
        EXPECT_EQ(font.size, 12.0f);
        ASSERT_TRUE(drawing.get<host::Font>(font.font));
        EXPECT_EQ(drawing.get<host::Font>(font.font)->size, 12.0f);
        ASSERT_TRUE(drawing.get<host::Brush>(font.brush));
        EXPECT_EQ(drawing.get<host::Brush>(font.brush)->color, kColor);
    }
    {
        const ui::Font font(suites, drawing.supplier(), kColor, 11.0f);
        EXPECT_EQ(drawing.get<host::Font>(font.font)->size, 11.0f);
    }
    // Only the size-0 font asks for the default size; the 11-point font skips that call.
    EXPECT_EQ(app.faults().calls("DRAWBOT_SupplierSuite1::GetDefaultFontSize"), 1);
    EXPECT_EQ(drawing.objectsUnreleased(), 0);
}

TEST_F(DrawbotOwners, AFontGivesBackWhatItMadeAndNothingElse) {
    struct Case {
        const char* failing;
        bool fontMade;
        bool brushMade;
        float size;
    };
    // A failed size query stops before any font is made and leaves the size at 0. A failed font
    // skips the brush too. A failed brush leaves the font made.
    const Case cases[] = {
        {"GetDefaultFontSize", false, false, 0.0f},
        {"NewDefaultFont", false, false, 12.0f},
        {"NewBrush", true, false, 12.0f},
    };
    for (const Case& c : cases) {
        const long made = drawing.objectsMade();
        fail(c.failing);
        {
            const ui::Font font(suites, drawing.supplier(), kColor, 0.0f);
            EXPECT_EQ(font.font != nullptr, c.fontMade) << c.failing;
            EXPECT_EQ(font.brush != nullptr, c.brushMade) << c.failing;
            EXPECT_EQ(font.size, c.size) << c.failing;
        }
        // The count of objects made must equal the ones this font holds, and none may stay
        // unreleased, so the owner releases exactly what it made.
        EXPECT_EQ(drawing.objectsMade() - made, long(c.fontMade) + long(c.brushMade)) << c.failing;
        EXPECT_EQ(drawing.objectsUnreleased(), 0) << c.failing;
    }
}

// The brush is given back first; when the host refuses it, the font is given back all the same.
TEST_F(DrawbotOwners, AFontWhoseBrushCannotBeReleasedStillReleasesItsFont) {
    DRAWBOT_FontRef fontRef = nullptr;
    DRAWBOT_BrushRef brushRef = nullptr;
    {
        const ui::Font font(suites, drawing.supplier(), kColor, 11.0f);
        fontRef = font.font;
        brushRef = font.brush;
        // The fault is set just before the owner's destructor runs, so the first release, the
        // brush's, is the one that fails.
        fail("ReleaseObject");
    }
    EXPECT_FALSE(drawing.get<host::Font>(fontRef));
    EXPECT_TRUE(drawing.get<host::Brush>(brushRef));
    EXPECT_EQ(drawing.objectsUnreleased(), 1);
}

// DrawBox makes a path of its own for the box, fills it with the winding rule and releases it; the
// owner's path never gets a rectangle.
TEST_F(DrawbotOwners, APathFillsABoxThroughAPathOfItsOwn) {
    const DRAWBOT_RectF32 box{3.0f, 4.0f, 250.0f, 90.0f};
    {
        const ui::ColoredBrush brush(suites, drawing.supplier(), kColor);
        ui::Path path(suites, drawing.supplier(), drawing.surface());
        EXPECT_EQ(path.err, PF_Err_NONE);
        EXPECT_EQ(path.DrawBox(brush, box), PF_Err_NONE);
        EXPECT_EQ(drawing.drawn(), (std::vector<host::DrawnOperation>{
                                       host::FilledPath{{box}, kColor, kDRAWBOT_FillType_Winding}}));
        EXPECT_TRUE(drawing.get<host::Path>(path.path)->rects.empty());
        EXPECT_EQ(drawing.objectsUnreleased(), 2);  // the brush and the owner's path; the box's path is gone
    }
    EXPECT_EQ(drawing.objectsUnreleased(), 0);
}

TEST_F(DrawbotOwners, AFailedBoxIsReportedAndLeavesNothingBehind) {
    const ui::ColoredBrush brush(suites, drawing.supplier(), kColor);
    ui::Path path(suites, drawing.supplier(), drawing.surface());
    // Each of the three steps fails in turn. The fault is returned, path.err stays clean, and the
    // unreleased count stays at 2 (the brush and the owner's path), so the box's temporary path
    // was released each time.
    for (const std::string call :
         {"DRAWBOT_SupplierSuite1::NewPath", "DRAWBOT_PathSuite1::AddRect", "DRAWBOT_SurfaceSuite2::FillPath"}) {
        app.faults().fail(call, kFault, 1, 1);
        EXPECT_EQ(path.DrawBox(brush, DRAWBOT_RectF32{0, 0, 1, 1}), kFault) << call;
        EXPECT_EQ(path.err, PF_Err_NONE) << call;
        EXPECT_EQ(drawing.objectsUnreleased(), 2) << call;
    }
    EXPECT_TRUE(drawing.drawn().empty());

    const ui::ColoredBrush unmade(suites, nullptr, kColor);  // a brush the host could not make: no fill
    // A brush with no supplier made no brush, and DrawBox returns PF_Err_BAD_CALLBACK_PARAM.
    EXPECT_EQ(path.DrawBox(unmade, DRAWBOT_RectF32{0, 0, 1, 1}), PF_Err_BAD_CALLBACK_PARAM);
}

TEST_F(DrawbotOwners, APathThatCouldNotBeMadeIsNotReleased) {
    // Failing NewPath means the owner's destructor must not release its null path; TearDown's
    // misuse check covers that.
    fail("NewPath");
    {
        const ui::Path path(suites, drawing.supplier(), drawing.surface());
        EXPECT_EQ(path.err, kFault);
        EXPECT_EQ(path.path, nullptr);
    }
    EXPECT_EQ(drawing.objectsMade(), 0);
}

}  // namespace
