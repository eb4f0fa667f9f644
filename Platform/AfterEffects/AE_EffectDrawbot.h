// Drawbot: the host's drawing suites for custom UI, and the record that bundles the four of them.
#pragma once

#include "AE_Effect.h"

// Every Drawbot reference is the same opaque pointer under different names. The compiler therefore
// cannot catch a brush passed where a path is expected, and ReleaseObject accepts any of them.
struct _DRAWBOT_Object;
typedef _DRAWBOT_Object* DRAWBOT_ObjectRef;
typedef DRAWBOT_ObjectRef DRAWBOT_DrawRef;
typedef DRAWBOT_ObjectRef DRAWBOT_SupplierRef;
typedef DRAWBOT_ObjectRef DRAWBOT_SurfaceRef;
typedef DRAWBOT_ObjectRef DRAWBOT_BrushRef;
typedef DRAWBOT_ObjectRef DRAWBOT_FontRef;
typedef DRAWBOT_ObjectRef DRAWBOT_PathRef;
typedef DRAWBOT_ObjectRef DRAWBOT_ImageRef;
// A fixed 16-bit unit rather than wchar_t, whose size differs between platforms.
typedef A_u_short DRAWBOT_UTF16Char;

struct DRAWBOT_ColorRGBA {
    float red, green, blue, alpha;
};
// Origin and size, unlike PF_LRect's four edges: {10, 20, 30, 40} spans x from 10 to 40 and y from
// 20 to 60.
struct DRAWBOT_RectF32 {
    float left, top, width, height;
};
struct DRAWBOT_PointF32 {
    float x, y;
};

typedef A_long DRAWBOT_PixelLayout;
// Explicit values with 5 skipped, so the list's order does not set them.
enum : DRAWBOT_PixelLayout {
    kDRAWBOT_PixelLayout_24RGB = 0,
    kDRAWBOT_PixelLayout_24BGR = 1,
    kDRAWBOT_PixelLayout_32RGB = 2,
    kDRAWBOT_PixelLayout_32BGR = 3,
    kDRAWBOT_PixelLayout_32ARGB_Straight = 4,
    kDRAWBOT_PixelLayout_32BGRA_Straight = 6,
};
typedef A_long DRAWBOT_FillType;
enum : DRAWBOT_FillType { kDRAWBOT_FillType_EvenOdd = 0, kDRAWBOT_FillType_Winding = 1 };
typedef A_long DRAWBOT_TextAlignment;
enum : DRAWBOT_TextAlignment { kDRAWBOT_TextAlignment_Left = 0 };
typedef A_long DRAWBOT_TextTruncation;
enum : DRAWBOT_TextTruncation { kDRAWBOT_TextTruncation_None = 0 };

#define kDRAWBOT_DrawSuite "DRAWBOT Draw Suite"
#define kDRAWBOT_DrawSuite_Version1 1
struct DRAWBOT_DrawbotSuite1 {
    PF_Err (*GetSupplier)(DRAWBOT_DrawRef draw, DRAWBOT_SupplierRef* supplier);
    PF_Err (*GetSurface)(DRAWBOT_DrawRef draw, DRAWBOT_SurfaceRef* surface);
};

#define kDRAWBOT_SupplierSuite "DRAWBOT Supplier Suite"
#define kDRAWBOT_SupplierSuite_Version1 1
struct DRAWBOT_SupplierSuite1 {
    PF_Err (*NewBrush)(DRAWBOT_SupplierRef supplier, const DRAWBOT_ColorRGBA* color, DRAWBOT_BrushRef* brush);
    PF_Err (*GetDefaultFontSize)(DRAWBOT_SupplierRef supplier, float* font_size);
    PF_Err (*NewDefaultFont)(DRAWBOT_SupplierRef supplier, float font_size, DRAWBOT_FontRef* font);
    PF_Err (*NewImageFromBuffer)(DRAWBOT_SupplierRef supplier, int width, int height, int row_bytes,
                                 DRAWBOT_PixelLayout layout, const void* pixels, DRAWBOT_ImageRef* image);
    PF_Err (*NewPath)(DRAWBOT_SupplierRef supplier, DRAWBOT_PathRef* path);
    PF_Err (*ReleaseObject)(DRAWBOT_ObjectRef object);
};

#define kDRAWBOT_SurfaceSuite "DRAWBOT Surface Suite"
#define kDRAWBOT_SurfaceSuite_Version2 2
// AEFX_AcquireDrawbotSuites asks for kDRAWBOT_SurfaceSuite_Version2 and casts the result to this
// struct, so the version and the struct must agree.
struct DRAWBOT_SurfaceSuite2 {
    PF_Err (*FillPath)(DRAWBOT_SurfaceRef surface, DRAWBOT_BrushRef brush, DRAWBOT_PathRef path,
                       DRAWBOT_FillType fill_type);
    PF_Err (*DrawString)(DRAWBOT_SurfaceRef surface, DRAWBOT_BrushRef brush, DRAWBOT_FontRef font,
                         const DRAWBOT_UTF16Char* text, const DRAWBOT_PointF32* origin,
                         DRAWBOT_TextAlignment alignment, DRAWBOT_TextTruncation truncation,
                         float truncation_width);
    PF_Err (*DrawImage)(DRAWBOT_SurfaceRef surface, DRAWBOT_ImageRef image, const DRAWBOT_PointF32* origin,
                        float alpha);
};

#define kDRAWBOT_PathSuite "DRAWBOT Path Suite"
#define kDRAWBOT_PathSuite_Version1 1
struct DRAWBOT_PathSuite1 {
    PF_Err (*AddRect)(DRAWBOT_PathRef path, const DRAWBOT_RectF32* rect);
};

// AEFX_AcquireDrawbotSuites writes this only after all four acquisitions succeed. Its field order
// follows kDrawbotSuites' indices 0 to 3.
struct DRAWBOT_Suites {
    DRAWBOT_DrawbotSuite1* drawbot_suiteP;
    DRAWBOT_SupplierSuite1* supplier_suiteP;
    DRAWBOT_SurfaceSuite2* surface_suiteP;
    DRAWBOT_PathSuite1* path_suiteP;
};

#define kPFEffectCustomUISuite "PF Effect Custom UI Suite"
#define kPFEffectCustomUISuiteVersion1 1
struct PF_EffectCustomUISuite1 {
    // Turns an event's context into the DRAWBOT_DrawRef that GetSupplier and GetSurface take.
    PF_Err (*PF_GetDrawingReference)(PF_ContextH context, DRAWBOT_DrawRef* reference);
};
