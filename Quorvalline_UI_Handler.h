// The effect's own drawing: the About picture (where it comes from and how it is decoded for drawing), the owners
// of the Drawbot objects the drawing makes, and the UTF-16 text Drawbot draws.
#pragma once

#include <memory>
#include <string>

#include "AE_Effect.h"
#include "AE_EffectDrawbot.h"
#include "Quorvalline_GlobalData.h"
#if QV_TARGET_WINDOWS
#include "Win32.h"
#endif

// Decodes the About picture into `img` (pixels in a new host handle). Returns 0, or an error code when the
// picture cannot be found or decoded (516) or its pixels cannot be stored (4); `img` then holds no pixels.
PF_Err LoadAboutImage(PF_InData* in_data, DrawbotCachedImage* img);

#if QV_TARGET_MACOS
namespace ui {
// The bundle's resources folder, ending in "/"; empty when the bundle cannot be found.
std::string getResourcesPath(PF_InData* in_data);
}  // namespace ui
#endif

#if QV_TARGET_WINDOWS
// This library's own module; every call adds a reference to it that is never given back.
HMODULE GetThisModuleHandle();
#endif

namespace ui {

// A brush of one colour, made at construction and released with its owner.
class ColoredBrush {
public:
    ColoredBrush(const DRAWBOT_Suites& suites, DRAWBOT_SupplierRef supplier, const DRAWBOT_ColorRGBA& color);
    ~ColoredBrush();
    ColoredBrush(const ColoredBrush&) = delete;
    ColoredBrush& operator=(const ColoredBrush&) = delete;

    PF_Err err;  // 0 when the brush was made
    DRAWBOT_ColorRGBA color;
    DRAWBOT_SupplierRef supplier;
    DRAWBOT_BrushRef brush;  // null until made
    DRAWBOT_Suites suites;
};

// A path on a surface, and the means to fill a box there.
class Path {
public:
    Path(const DRAWBOT_Suites& suites, DRAWBOT_SupplierRef supplier, DRAWBOT_SurfaceRef surface);
    ~Path();
    Path(const Path&) = delete;
    Path& operator=(const Path&) = delete;

    // Fills `box` with the brush, through a path made for the box alone; returns the first failure.
    PF_Err DrawBox(const ColoredBrush& brush, const DRAWBOT_RectF32& box);

    PF_Err err;  // the result of making `path`
    DRAWBOT_PathRef path;  // null until made
    const DRAWBOT_Suites* suites;
    DRAWBOT_SurfaceRef surface;
    DRAWBOT_SupplierRef supplier;
};

// A font of the host's default face, with a brush of the text colour. Size 0 asks for the host's default size.
// What cannot be made stays null, and the drawing that uses it fails in the host.
class Font {
public:
    Font(const DRAWBOT_Suites& suites, DRAWBOT_SupplierRef supplier, const DRAWBOT_ColorRGBA& color, float size);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    PF_Err err;  // the result of the releases, set by the destructor
    float size;
    DRAWBOT_ColorRGBA color;
    DRAWBOT_FontRef font;    // null until made
    DRAWBOT_BrushRef brush;  // null until made
    const DRAWBOT_Suites* suites;
};

#if QV_TARGET_WINDOWS
using UTF16Char = WCHAR;  // Windows' wide characters are UTF-16 units
using WideChar = WCHAR;
#else
using UTF16Char = DRAWBOT_UTF16Char;
using WideChar = wchar_t;  // 32 bits: one character each
#endif

// The UTF-16 units of UTF-8 text up to its first 0 character, followed by a 0 unit. Throws std::range_error on
// bytes that are not UTF-8.
std::unique_ptr<UTF16Char[]> stringToUTF16Char(const std::string& text);
// Writes the UTF-16 form of a 0-terminated wide text and a 0 unit into `out`, which has room for them.
void stringLiteralIntoUTF16(const WideChar* text, UTF16Char* out);

}  // namespace ui

// Draw events that HandleEvent passes on: the About control in the effect panel (marked handled when drawn), and
// the composition and layer windows.
PF_Err DrawEvent(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output,
                 PF_EventExtra* extra);
PF_Err DrawCompUIEvent(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output,
                       PF_EventExtra* extra);
