// "DRAWBOT Surface Suite" 2: drawing on a drawing's surface, recorded call by call. Each function can be made to
// fail through the host's faults, under the name "DRAWBOT_SurfaceSuite2::<function>".
#include <cstring>

#include "Drawing/Drawing.h"
#include "HostApplication.h"
#include "Suites.h"

namespace host {
namespace {

PF_Err injected(const char* function) {
    return HostApplication::current().faults().next(std::string("DRAWBOT_SurfaceSuite2::") + function);
}

// The drawing whose surface this is, or null.
Drawing* ofSurface(DRAWBOT_SurfaceRef surface) {
    Drawing* drawing = Drawing::holding(surface);
    return drawing && surface == drawing->surface() ? drawing : nullptr;
}

// The units of a 0-terminated UTF-16 text, read unit by unit from the effect's array.
std::u16string unitsOf(const DRAWBOT_UTF16Char* text) {
    std::u16string units;
    for (const DRAWBOT_UTF16Char* unit = text; *unit != 0; ++unit) {
        char16_t copy;
        std::memcpy(&copy, unit, sizeof(copy));
        units += copy;
    }
    return units;
}

PF_Err FillPath(DRAWBOT_SurfaceRef surface, DRAWBOT_BrushRef brush, DRAWBOT_PathRef path, DRAWBOT_FillType fill_type) {
    if (const PF_Err err = injected("FillPath")) return err;
    Drawing* drawing = ofSurface(surface);
    if (!drawing || (fill_type != kDRAWBOT_FillType_EvenOdd && fill_type != kDRAWBOT_FillType_Winding)) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    const std::optional<Brush> paint = drawing->get<Brush>(brush);
    const std::optional<Path> shape = drawing->get<Path>(path);
    if (!paint || !shape) return PF_Err_BAD_CALLBACK_PARAM;
    drawing->record(FilledPath{shape->rects, paint->color, fill_type});
    return PF_Err_NONE;
}

PF_Err DrawString(DRAWBOT_SurfaceRef surface, DRAWBOT_BrushRef brush, DRAWBOT_FontRef font,
                  const DRAWBOT_UTF16Char* text, const DRAWBOT_PointF32* origin, DRAWBOT_TextAlignment alignment,
                  DRAWBOT_TextTruncation truncation, float truncation_width) {
    if (const PF_Err err = injected("DrawString")) return err;
    Drawing* drawing = ofSurface(surface);
    // The host sets text from the start of its baseline, whole.
    if (!drawing || !text || !origin || alignment != kDRAWBOT_TextAlignment_Left ||
        truncation != kDRAWBOT_TextTruncation_None) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    const std::optional<Brush> paint = drawing->get<Brush>(brush);
    const std::optional<Font> face = drawing->get<Font>(font);
    if (!paint || !face) return PF_Err_BAD_CALLBACK_PARAM;
    drawing->record(DrawnString{unitsOf(text), face->size, paint->color, *origin, alignment, truncation,
                                truncation_width, face->face});
    return PF_Err_NONE;
}

PF_Err DrawImage(DRAWBOT_SurfaceRef surface, DRAWBOT_ImageRef image, const DRAWBOT_PointF32* origin, float alpha) {
    if (const PF_Err err = injected("DrawImage")) return err;
    Drawing* drawing = ofSurface(surface);
    if (!drawing || !origin) return PF_Err_BAD_CALLBACK_PARAM;
    std::optional<ImagePixels> picture = drawing->get<ImagePixels>(image);
    if (!picture) return PF_Err_BAD_CALLBACK_PARAM;
    drawing->record(DrawnImage{std::move(*picture), *origin, alpha});
    return PF_Err_NONE;
}

}  // namespace

void offerDrawbotSurfaceSuite(SuiteTable& table) {
    static const DRAWBOT_SurfaceSuite2 suite{FillPath, DrawString, DrawImage};
    table.offer(kDRAWBOT_SurfaceSuite, kDRAWBOT_SurfaceSuite_Version2, &suite);
}

}  // namespace host
