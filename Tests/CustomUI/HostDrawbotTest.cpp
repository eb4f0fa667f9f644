// The stand-in host's Drawbot and custom-UI suites on their own: drawings reached through their contexts,
// reference-counted objects, recorded drawing, refused references and injected faults.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "AEFX_SuiteHelper.h"
#include "Drawing/Drawing.h"
#include "DrawingExpectations.h"
#include "HostApplication.h"

namespace {

// The error every injected fault answers with. It differs from PF_Err_BAD_CALLBACK_PARAM, which
// the refusals in these tests give, so a match shows the fault was answered and not some other
// check.
constexpr PF_Err kFault = PF_Err_OUT_OF_MEMORY;
// Four distinct channel values, so a recorded colour equals this only if every channel was kept in
// place; a swapped or dropped channel would not match.
constexpr DRAWBOT_ColorRGBA kColor{0.5f, 0.25f, 1.0f, 0.75f};

// Each test gets a fresh HostApplication, so counters such as outstanding suites, faults and
// objects start from it. The suites are reached only through the host's basic suite, as an effect
// would reach them.
class HostDrawbot : public ::testing::Test {
protected:
    // pica_basicP must be set before acquiring, as the AEFX helpers reach the host through it; a
    // failed ASSERT here stops the test body from running on null suites.
    void SetUp() override {
        in.pica_basicP = app.basicSuite();
        ASSERT_EQ(AEFX_AcquireDrawbotSuites(&in, nullptr, &suites), PF_Err_NONE);
        ASSERT_EQ(AEFX_AcquireSuite(&in, nullptr, kPFEffectCustomUISuite, kPFEffectCustomUISuiteVersion1, nullptr,
                                    reinterpret_cast<void**>(&customUI)),
                  PF_Err_NONE);
    }
    // Both releases mirror SetUp. With outstanding() at 0 afterwards, every suite acquired during
    // the test was also given back.
    void TearDown() override {
        EXPECT_EQ(AEFX_ReleaseDrawbotSuites(&in, nullptr), PF_Err_NONE);
        EXPECT_EQ(AEFX_ReleaseSuite(&in, nullptr, kPFEffectCustomUISuite, kPFEffectCustomUISuiteVersion1, nullptr),
                  PF_Err_NONE);
        EXPECT_EQ(app.suites().outstanding(), 0);
    }

    // Dereferences pointers that AEFX_AcquireDrawbotSuites filled in, so these accessors hold only
    // after SetUp succeeded.
    DRAWBOT_SupplierSuite1& supplier() { return *suites.supplier_suiteP; }
    DRAWBOT_SurfaceSuite2& surface() { return *suites.surface_suiteP; }

    host::HostApplication app;
    PF_InData in{};
    DRAWBOT_Suites suites{};
    PF_EffectCustomUISuite1* customUI = nullptr;
};

// The chain runs context, then drawing reference, then supplier and surface. A context is looked
// up by its identity and not by its fields, and a reference dies with its Drawing.
TEST_F(HostDrawbot, AContextGivesItsDrawingWhileTheDrawingLasts) {
    auto drawing = std::make_unique<host::Drawing>(PF_Window_COMP);
    DRAWBOT_DrawRef reference = nullptr;
    ASSERT_EQ(customUI->PF_GetDrawingReference(drawing->context(), &reference), PF_Err_NONE);
    EXPECT_EQ(reference, drawing->reference());
    EXPECT_EQ(drawing->context()->w_type, PF_Window_COMP);
    DRAWBOT_SupplierRef supplierRef = nullptr;
    DRAWBOT_SurfaceRef surfaceRef = nullptr;
    EXPECT_EQ(suites.drawbot_suiteP->GetSupplier(reference, &supplierRef), PF_Err_NONE);
    EXPECT_EQ(suites.drawbot_suiteP->GetSurface(reference, &surfaceRef), PF_Err_NONE);
    EXPECT_EQ(supplierRef, drawing->supplier());
    EXPECT_EQ(surfaceRef, drawing->surface());
    // Only a drawing reference has a supplier and a surface.
    EXPECT_EQ(suites.drawbot_suiteP->GetSupplier(supplierRef, &supplierRef), PF_Err_BAD_CALLBACK_PARAM);

    // Built with false, a Drawing has a context but no drawing behind it. The lookup then succeeds
    // and writes null, which is why reference is first set to a non-null value.
    const host::Drawing withoutDrawing(PF_Window_EFFECT, false);
    reference = drawing->reference();
    EXPECT_EQ(customUI->PF_GetDrawingReference(const_cast<host::Drawing&>(withoutDrawing).context(), &reference),
              PF_Err_NONE);
    EXPECT_EQ(reference, nullptr);

    // The copy carries the same window type and fields as the real context, yet it is refused.
    // Equal contents are therefore not enough.
    PF_Context copy = *drawing->context();  // a context the host did not hand out
    EXPECT_EQ(customUI->PF_GetDrawingReference(&copy, &reference), PF_Err_BAD_CALLBACK_PARAM);
    // The pointer is kept past reset(); once its Drawing is destroyed, the same value is refused
    // rather than followed.
    const DRAWBOT_DrawRef ended = drawing->reference();
    drawing.reset();
    EXPECT_EQ(suites.drawbot_suiteP->GetSupplier(ended, &supplierRef), PF_Err_BAD_CALLBACK_PARAM);
}

// Each of the four objects starts with one reference. One release each brings objectsUnreleased to
// 0 without counting a misuse.
TEST_F(HostDrawbot, ObjectsAreMadeWithOneReferenceThatIsGivenBackOnce) {
    host::Drawing drawing(PF_Window_EFFECT);
    DRAWBOT_BrushRef brush = nullptr;
    DRAWBOT_FontRef font = nullptr;
    DRAWBOT_PathRef path = nullptr;
    const unsigned char pixels[3] = {1, 2, 3};
    DRAWBOT_ImageRef image = nullptr;
    ASSERT_EQ(supplier().NewBrush(drawing.supplier(), &kColor, &brush), PF_Err_NONE);
    ASSERT_EQ(supplier().NewDefaultFont(drawing.supplier(), 9.5f, &font), PF_Err_NONE);
    ASSERT_EQ(supplier().NewPath(drawing.supplier(), &path), PF_Err_NONE);
    ASSERT_EQ(supplier().NewImageFromBuffer(drawing.supplier(), 1, 1, 3, kDRAWBOT_PixelLayout_24RGB, pixels, &image),
              PF_Err_NONE);
    EXPECT_EQ(drawing.objectsUnreleased(), 4);

    const long misuses = host::Drawing::releaseMisuses();
    for (DRAWBOT_ObjectRef object : {brush, font, path, image}) {
        EXPECT_EQ(supplier().ReleaseObject(object), PF_Err_NONE);
    }
    EXPECT_EQ(drawing.objectsUnreleased(), 0);
    EXPECT_EQ(host::Drawing::releaseMisuses(), misuses);
    // Released already, never made, or the drawing's own: refused and counted.
    for (DRAWBOT_ObjectRef object : {brush, DRAWBOT_ObjectRef(nullptr), drawing.supplier(), drawing.surface()}) {
        EXPECT_EQ(supplier().ReleaseObject(object), PF_Err_BAD_CALLBACK_PARAM);
    }
    // One misuse per refused call gives misuses + 4, and objectsMade stays at 4 because refusals
    // create nothing.
    EXPECT_EQ(host::Drawing::releaseMisuses(), misuses + 4);
    EXPECT_EQ(drawing.objectsMade(), 4);
}

// An object belongs to the drawing whose supplier made it. Using it with another drawing's surface
// is refused even when it is otherwise valid.
TEST_F(HostDrawbot, ObjectsOfOneDrawingCannotBeUsedOnAnother) {
    host::Drawing mine(PF_Window_EFFECT), other(PF_Window_COMP);
    DRAWBOT_BrushRef brush = nullptr;
    DRAWBOT_FontRef font = nullptr;
    DRAWBOT_PathRef path = nullptr;
    ASSERT_EQ(supplier().NewBrush(mine.supplier(), &kColor, &brush), PF_Err_NONE);
    ASSERT_EQ(supplier().NewDefaultFont(mine.supplier(), 10.0f, &font), PF_Err_NONE);
    ASSERT_EQ(supplier().NewPath(mine.supplier(), &path), PF_Err_NONE);
    const DRAWBOT_UTF16Char text[] = {'a', 0};
    const DRAWBOT_PointF32 origin{1, 2};
    // The brush and path come from mine, the surface from other.
    EXPECT_EQ(surface().FillPath(other.surface(), brush, path, kDRAWBOT_FillType_Winding), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(surface().DrawString(other.surface(), brush, font, text, &origin, 0, 0, 0), PF_Err_BAD_CALLBACK_PARAM);
    // A brush where a font belongs, and a fill type, text alignment or truncation the host does not know.
    EXPECT_EQ(surface().DrawString(mine.surface(), brush, brush, text, &origin, 0, 0, 0), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(surface().FillPath(mine.surface(), brush, path, 2), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(surface().DrawString(mine.surface(), brush, font, text, &origin, 1, 0, 0), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(surface().DrawString(mine.surface(), brush, font, text, &origin, 0, 1, 0), PF_Err_BAD_CALLBACK_PARAM);
    // Refused calls leave no record on either surface.
    EXPECT_TRUE(mine.drawn().empty());
    EXPECT_TRUE(other.drawn().empty());
    // Released only to balance the objects; the results are not checked here.
    for (DRAWBOT_ObjectRef object : {brush, font, path}) supplier().ReleaseObject(object);
}

TEST_F(HostDrawbot, TheSurfaceRecordsWhatIsDrawnWithWhat) {
    host::Drawing drawing(PF_Window_COMP);
    DRAWBOT_BrushRef brush = nullptr;
    DRAWBOT_FontRef font = nullptr;
    DRAWBOT_PathRef path = nullptr;
    float defaultSize = 0;
    ASSERT_EQ(supplier().GetDefaultFontSize(drawing.supplier(), &defaultSize), PF_Err_NONE);
    // The default font size this host reports is 12; the recorded string below takes its size from
    // the font.
    EXPECT_EQ(defaultSize, 12.0f);
    ASSERT_EQ(supplier().NewBrush(drawing.supplier(), &kColor, &brush), PF_Err_NONE);
    ASSERT_EQ(supplier().NewDefaultFont(drawing.supplier(), defaultSize, &font), PF_Err_NONE);
    ASSERT_EQ(supplier().NewPath(drawing.supplier(), &path), PF_Err_NONE);
    const DRAWBOT_RectF32 first{1, 2, 3, 4}, second{5, 6, 7, 8};
    ASSERT_EQ(suites.path_suiteP->AddRect(path, &first), PF_Err_NONE);
    ASSERT_EQ(suites.path_suiteP->AddRect(path, &second), PF_Err_NONE);
    ASSERT_EQ(surface().FillPath(drawing.surface(), brush, path, kDRAWBOT_FillType_EvenOdd), PF_Err_NONE);
    // A surrogate pair follows G, then a terminator, then x. The record stops at the 0, so x is
    // never drawn, and the pair comes out as the single code point in the expected u16string.
    const DRAWBOT_UTF16Char text[] = {'G', 0xD83D, 0xDE00, 0, 'x'};
    const DRAWBOT_PointF32 origin{10, 44};
    ASSERT_EQ(surface().DrawString(drawing.surface(), brush, font, text, &origin, 0, 0, 0.5f), PF_Err_NONE);

    // The fill keeps both rectangles in the order AddRect added them and stores the brush's
    // colour, not the brush. The string takes its size from the font and its colour from the
    // brush.
    EXPECT_EQ(drawing.drawn(),
              (std::vector<host::DrawnOperation>{
                  host::FilledPath{{first, second}, kColor, kDRAWBOT_FillType_EvenOdd},
                  host::DrawnString{u"G\U0001F600", 12.0f, kColor, origin, 0, 0, 0.5f}}));
    // A font of no size is no font.
    DRAWBOT_FontRef none = nullptr;
    EXPECT_EQ(supplier().NewDefaultFont(drawing.supplier(), 0.0f, &none), PF_Err_BAD_CALLBACK_PARAM);
    for (DRAWBOT_ObjectRef object : {brush, font, path}) supplier().ReleaseObject(object);
}

// The image keeps its own copy of the rows, as the effect lets go of its buffer before drawing it.
TEST_F(HostDrawbot, AnImageCopiesItsPixelsWhenItIsMade) {
    host::Drawing drawing(PF_Window_EFFECT);
    // rowBytes 10 exceeds 2 pixels x 4 bytes = 8, so each row ends in 2 padding bytes; 2 rows x 10
    // gives the 20 bytes.
    std::vector<unsigned char> rows(2 * 10);  // 2 x 2 pixels of 4 bytes, rows of 10 bytes
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<unsigned char>(i);
    const std::vector<unsigned char> original = rows;
    DRAWBOT_ImageRef image = nullptr;
    ASSERT_EQ(supplier().NewImageFromBuffer(drawing.supplier(), 2, 2, 10, kDRAWBOT_PixelLayout_32BGR, rows.data(),
                                            &image),
              PF_Err_NONE);
    // Zeroing the source after the image is made: if the image had kept the pointer, the drawn
    // pixels would be zeros and would not equal original.
    std::fill(rows.begin(), rows.end(), 0);
    const DRAWBOT_PointF32 origin{12, 40};
    ASSERT_EQ(surface().DrawImage(drawing.surface(), image, &origin, 1.0f), PF_Err_NONE);
    EXPECT_EQ(drawing.drawn(), (std::vector<host::DrawnOperation>{host::DrawnImage{
                                   {2, 2, 10, kDRAWBOT_PixelLayout_32BGR, original}, origin, 1.0f}}));
    supplier().ReleaseObject(image);

    struct Bad {
        int width, height, rowBytes;
        DRAWBOT_PixelLayout layout;
        const void* pixels;
    };
    // In order: zero width, negative height, rowBytes 7 below the 8 that 2 pixels x 4 bytes need,
    // a layout value the host refuses, and no pixels.
    const Bad refused[] = {
        {0, 2, 10, kDRAWBOT_PixelLayout_32BGR, rows.data()},  {2, -1, 10, kDRAWBOT_PixelLayout_32BGR, rows.data()},
        {2, 2, 7, kDRAWBOT_PixelLayout_32BGR, rows.data()},   {2, 2, 10, 5, rows.data()},
        {2, 2, 10, kDRAWBOT_PixelLayout_32BGR, nullptr},
    };
    for (const Bad& bad : refused) {
        EXPECT_EQ(supplier().NewImageFromBuffer(drawing.supplier(), bad.width, bad.height, bad.rowBytes, bad.layout,
                                                bad.pixels, &image),
                  PF_Err_BAD_CALLBACK_PARAM);
    }
    // Only the first image was made; none of the refused calls created an object.
    EXPECT_EQ(drawing.objectsMade(), 1);
}

// The fault is armed just before each call, keyed by the name shown, and that call must answer
// with kFault.
TEST_F(HostDrawbot, EveryCallAnswersAnInjectedFault) {
    host::Drawing drawing(PF_Window_EFFECT);
    DRAWBOT_BrushRef brush = nullptr;
    DRAWBOT_FontRef font = nullptr;
    DRAWBOT_PathRef path = nullptr;
    DRAWBOT_ImageRef image = nullptr;
    const unsigned char pixel[3] = {};
    ASSERT_EQ(supplier().NewBrush(drawing.supplier(), &kColor, &brush), PF_Err_NONE);
    ASSERT_EQ(supplier().NewDefaultFont(drawing.supplier(), 11, &font), PF_Err_NONE);
    ASSERT_EQ(supplier().NewPath(drawing.supplier(), &path), PF_Err_NONE);
    ASSERT_EQ(supplier().NewImageFromBuffer(drawing.supplier(), 1, 1, 3, 0, pixel, &image), PF_Err_NONE);
    const DRAWBOT_RectF32 rect{};
    const DRAWBOT_PointF32 origin{};
    const DRAWBOT_UTF16Char text[] = {'a', 0};
    // out is shared by every call that hands back an object. It is checked after the loop to show
    // that failed calls left it untouched.
    DRAWBOT_ObjectRef out = nullptr;
    float size = 0;
    const std::pair<const char*, std::function<PF_Err()>> calls[] = {
        {"PF_EffectCustomUISuite1::PF_GetDrawingReference",
         [&] { return customUI->PF_GetDrawingReference(drawing.context(), &out); }},
        {"DRAWBOT_DrawbotSuite1::GetSupplier",
         [&] { return suites.drawbot_suiteP->GetSupplier(drawing.reference(), &out); }},
        {"DRAWBOT_DrawbotSuite1::GetSurface",
         [&] { return suites.drawbot_suiteP->GetSurface(drawing.reference(), &out); }},
        {"DRAWBOT_SupplierSuite1::NewBrush", [&] { return supplier().NewBrush(drawing.supplier(), &kColor, &out); }},
        {"DRAWBOT_SupplierSuite1::GetDefaultFontSize",
         [&] { return supplier().GetDefaultFontSize(drawing.supplier(), &size); }},
        {"DRAWBOT_SupplierSuite1::NewDefaultFont",
         [&] { return supplier().NewDefaultFont(drawing.supplier(), 11, &out); }},
        {"DRAWBOT_SupplierSuite1::NewImageFromBuffer",
         [&] { return supplier().NewImageFromBuffer(drawing.supplier(), 1, 1, 3, 0, pixel, &out); }},
        {"DRAWBOT_SupplierSuite1::NewPath", [&] { return supplier().NewPath(drawing.supplier(), &out); }},
        {"DRAWBOT_SupplierSuite1::ReleaseObject", [&] { return supplier().ReleaseObject(brush); }},
        {"DRAWBOT_PathSuite1::AddRect", [&] { return suites.path_suiteP->AddRect(path, &rect); }},
        {"DRAWBOT_SurfaceSuite2::FillPath", [&] { return surface().FillPath(drawing.surface(), brush, path, 1); }},
        {"DRAWBOT_SurfaceSuite2::DrawString",
         [&] { return surface().DrawString(drawing.surface(), brush, font, text, &origin, 0, 0, 0); }},
        {"DRAWBOT_SurfaceSuite2::DrawImage", [&] { return surface().DrawImage(drawing.surface(), image, &origin, 1); }},
    };
    for (const auto& [name, call] : calls) {
        app.faults().fail(name, kFault, 1, 1);
        EXPECT_EQ(call(), kFault) << name;
    }
    // The faults made nothing and drew nothing. The faulted ReleaseObject(brush) also dropped no
    // reference, so all four objects stay unreleased.
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(drawing.objectsMade(), 4);
    EXPECT_EQ(drawing.objectsUnreleased(), 4);
    EXPECT_TRUE(drawing.drawn().empty());
    // Each release now succeeds, including the brush's, which confirms the faulted release left
    // its reference in place.
    for (DRAWBOT_ObjectRef object : {brush, font, path, image}) {
        EXPECT_EQ(supplier().ReleaseObject(object), PF_Err_NONE);
    }
}

}  // namespace
