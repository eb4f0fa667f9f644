// "DRAWBOT Supplier Suite" 1: brushes, fonts, paths and images made for a drawing, each with one reference that
// ReleaseObject gives back. Each function can be made to fail through the host's faults, under the name
// "DRAWBOT_SupplierSuite1::<function>".
#include "Drawing/Drawing.h"
#include "HostApplication.h"
#include "Suites.h"

namespace host {
namespace {

constexpr float kDefaultFontSize = 12.0f;

PF_Err injected(const char* function) {
    return HostApplication::current().faults().next(std::string("DRAWBOT_SupplierSuite1::") + function);
}

// The drawing whose supplier this is, or null.
Drawing* ofSupplier(DRAWBOT_SupplierRef supplier) {
    Drawing* drawing = Drawing::holding(supplier);
    return drawing && supplier == drawing->supplier() ? drawing : nullptr;
}

// Bytes per pixel of a layout, 0 for a layout the host does not know.
int bytesPerPixel(DRAWBOT_PixelLayout layout) {
    switch (layout) {
        case kDRAWBOT_PixelLayout_24RGB:
        case kDRAWBOT_PixelLayout_24BGR:
            return 3;
        case kDRAWBOT_PixelLayout_32RGB:
        case kDRAWBOT_PixelLayout_32BGR:
        case kDRAWBOT_PixelLayout_32ARGB_Straight:
        case kDRAWBOT_PixelLayout_32BGRA_Straight:
            return 4;
        default:
            return 0;
    }
}

PF_Err NewBrush(DRAWBOT_SupplierRef supplier, const DRAWBOT_ColorRGBA* color, DRAWBOT_BrushRef* brush) {
    if (const PF_Err err = injected("NewBrush")) return err;
    Drawing* drawing = ofSupplier(supplier);
    if (!drawing || !color || !brush) return PF_Err_BAD_CALLBACK_PARAM;
    *brush = drawing->make(Brush{*color});
    return PF_Err_NONE;
}

PF_Err GetDefaultFontSize(DRAWBOT_SupplierRef supplier, float* font_size) {
    if (const PF_Err err = injected("GetDefaultFontSize")) return err;
    if (!ofSupplier(supplier) || !font_size) return PF_Err_BAD_CALLBACK_PARAM;
    *font_size = kDefaultFontSize;
    return PF_Err_NONE;
}

PF_Err NewDefaultFont(DRAWBOT_SupplierRef supplier, float font_size, DRAWBOT_FontRef* font) {
    if (const PF_Err err = injected("NewDefaultFont")) return err;
    Drawing* drawing = ofSupplier(supplier);
    if (!drawing || !(font_size > 0.0f) || !font) return PF_Err_BAD_CALLBACK_PARAM;
    *font = drawing->make(Font{font_size});
    return PF_Err_NONE;
}

PF_Err NewImageFromBuffer(DRAWBOT_SupplierRef supplier, int width, int height, int row_bytes,
                          DRAWBOT_PixelLayout layout, const void* pixels, DRAWBOT_ImageRef* image) {
    if (const PF_Err err = injected("NewImageFromBuffer")) return err;
    Drawing* drawing = ofSupplier(supplier);
    const int pixelBytes = bytesPerPixel(layout);
    if (!drawing || !pixels || !image || width <= 0 || height <= 0 || pixelBytes == 0 ||
        row_bytes / pixelBytes < width) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    // The image keeps its own copy: the effect may let go of its buffer before the image is drawn.
    ImagePixels copy{width, height, row_bytes, layout, {}};
    const auto* bytes = static_cast<const unsigned char*>(pixels);
    copy.bytes.assign(bytes, bytes + size_t(height) * size_t(row_bytes));
    *image = drawing->make(std::move(copy));
    return PF_Err_NONE;
}

PF_Err NewPath(DRAWBOT_SupplierRef supplier, DRAWBOT_PathRef* path) {
    if (const PF_Err err = injected("NewPath")) return err;
    Drawing* drawing = ofSupplier(supplier);
    if (!drawing || !path) return PF_Err_BAD_CALLBACK_PARAM;
    *path = drawing->make(Path{});
    return PF_Err_NONE;
}

PF_Err ReleaseObject(DRAWBOT_ObjectRef object) {
    if (const PF_Err err = injected("ReleaseObject")) return err;
    return Drawing::releaseObject(object) ? PF_Err_NONE : PF_Err_BAD_CALLBACK_PARAM;
}

}  // namespace

void offerDrawbotSupplierSuite(SuiteTable& table) {
    static const DRAWBOT_SupplierSuite1 suite{NewBrush,           GetDefaultFontSize, NewDefaultFont,
                                             NewImageFromBuffer, NewPath,            ReleaseObject};
    table.offer(kDRAWBOT_SupplierSuite, kDRAWBOT_SupplierSuite_Version1, &suite);
}

}  // namespace host
