// The effect's own drawing in the effect panel and the composition and layer windows, the Drawbot object owners
// and the UTF-16 text it draws; and the About picture, found in the macOS bundle's resources folder or in the
// Windows library's resources and decoded once into a host handle that the panel drawing wraps.
#include "Quorvalline_UI_Handler.h"

#include <codecvt>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <locale>
#include <stdexcept>

#include <stb/stb_image.h>

#include "MachineInfo.h"
#include "Quorvalline.h"
#if QV_TARGET_MACOS
#include "CoreFoundation.h"
#include "NSBundle.h"
#endif

namespace {

// Copies the decoded pixels into a new host handle. When the host gives no handle, or no memory behind it,
// nothing is kept and the picture does not count as loaded.
PF_Err storePixels(PF_InData* in_data, const unsigned char* decoded, DrawbotCachedImage* img) {
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    PF_HandleSuite1* handles = suites.HandleSuite1();
    const A_long size = img->width * img->height * img->channels;  // the decoder guarantees it fits
    PF_Handle pixels = handles->host_new_handle(static_cast<A_u_longlong>(size));
    if (!pixels) return PF_Err_OUT_OF_MEMORY;
    void* memory = handles->host_lock_handle(pixels);
    if (!memory) {
        handles->host_dispose_handle(pixels);
        return PF_Err_OUT_OF_MEMORY;
    }
    std::memcpy(memory, decoded, static_cast<size_t>(size));
    handles->host_unlock_handle(pixels);
    img->pixels = pixels;
    return PF_Err_NONE;
}

}  // namespace

#if QV_TARGET_MACOS
std::string ui::getResourcesPath(PF_InData*) {
    const NSBundle* bundle = NSBundle::bundleWithIdentifier(registration::kBundleIdentifier);
    if (!bundle) return "";
    return std::string(bundle->bundlePath()->UTF8String()) + "/Contents/Resources/";
}
#endif

#if QV_TARGET_WINDOWS
HMODULE GetThisModuleHandle() {
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(&GetThisModuleHandle),
                       &module);
    return module;
}
#endif

PF_Err LoadAboutImage(PF_InData* in_data, DrawbotCachedImage* img) {
#if QV_TARGET_MACOS
    const std::string dir = ui::getResourcesPath(in_data);
    QV_LOG("Resources: " << dir);
    const std::string path = dir + "about_image.png";
    // Without the bundle there is no folder to read from: a bare file name would be looked up elsewhere.
    unsigned char* decoded =
        dir.empty() ? nullptr : stbi_load(path.c_str(), &img->width, &img->height, &img->channels, 3);
    if (!decoded) {
        QV_LOG("Cannot load 'about' image at: " << path);
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    img->channels = 3;  // the decoded buffer's, whatever the file held
    img->pixelLayout = kDRAWBOT_PixelLayout_24RGB;
    const PF_Err err = storePixels(in_data, decoded, img);
    stbi_image_free(decoded);
    return err;
#else
    constexpr WORD kAboutName = 254;
    constexpr WORD kAboutType = 255;
    HRSRC resource = FindResourceA(GetThisModuleHandle(), MAKEINTRESOURCEA(kAboutName), MAKEINTRESOURCEA(kAboutType));
    if (!resource) {
        QV_LOG_ERROR("Cannot find 'about' resource.");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    const DWORD size = SizeofResource(GetThisModuleHandle(), resource);
    const void* data = LockResource(LoadResource(GetThisModuleHandle(), resource));
    if (!data) {
        QV_LOG_ERROR("Cannot lock 'about' resource.");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    unsigned char* decoded = stbi_load_from_memory(static_cast<const stbi_uc*>(data), static_cast<int>(size),
                                                   &img->width, &img->height, &img->channels, 4);
    if (!decoded) {
        QV_LOG_ERROR("Cannot load 'about' image.");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    img->pixelLayout = kDRAWBOT_PixelLayout_32BGR;
    img->channels = 4;  // the decoded buffer's, whatever the file held

    // Red, green, blue, alpha become blue, green, red, alpha.
    const size_t pixelCount = static_cast<size_t>(img->width) * static_cast<size_t>(img->height);
    auto* swapped = static_cast<unsigned char*>(std::malloc(pixelCount * 4));
    if (!swapped) {
        std::free(decoded);
        return PF_Err_OUT_OF_MEMORY;
    }
    for (size_t i = 0; i < pixelCount; ++i) {
        swapped[4 * i + 0] = decoded[4 * i + 2];
        swapped[4 * i + 1] = decoded[4 * i + 1];
        swapped[4 * i + 2] = decoded[4 * i + 0];
        swapped[4 * i + 3] = decoded[4 * i + 3];
    }
    std::free(decoded);
    const PF_Err err = storePixels(in_data, swapped, img);
    std::free(swapped);
    return err;
#endif
}

namespace {

constexpr DRAWBOT_ColorRGBA kBoxColor{0.11f, 0.11f, 0.11f, 1.0f};
constexpr DRAWBOT_ColorRGBA kLabelColor{1.0f, 1.0f, 1.0f, 0.9f};
constexpr DRAWBOT_ColorRGBA kDeviceColor{0.17f, 0.7f, 0.46f, 1.0f};
constexpr DRAWBOT_ColorRGBA kWarningColor{1.0f, 0.15f, 0.05f, 0.9f};
constexpr DRAWBOT_ColorRGBA kCompositionColor{1.0f, 0.0f, 0.0f, 1.0f};
constexpr float kPanelFontSize = 11.0f;
constexpr float kCompositionWarningSize = 20.0f;
constexpr float kCompositionHintSize = 14.0f;

using Text = std::unique_ptr<ui::UTF16Char[]>;

void keepFirstError(PF_Err& err, PF_Err result) {
    if (err == PF_Err_NONE) err = result;
}

const DRAWBOT_UTF16Char* drawbotText(const Text& text) {
    return reinterpret_cast<const DRAWBOT_UTF16Char*>(text.get());
}

PF_Err drawText(const DRAWBOT_Suites& suites, DRAWBOT_SurfaceRef surface, DRAWBOT_BrushRef brush,
                DRAWBOT_FontRef font, const Text& text, const DRAWBOT_PointF32& origin) {
    return suites.surface_suiteP->DrawString(surface, brush, font, drawbotText(text), &origin,
                                             kDRAWBOT_TextAlignment_Left, kDRAWBOT_TextTruncation_None, 0.0f);
}

// The status line under the About picture: the CPU-only warning when one is set; otherwise "GPU:" and the device
// with its GPU framework, once a device is known; otherwise nothing. Converted before anything is acquired, so
// that text the converter refuses leaves nothing held.
struct StatusLine {
    Text warning;
    Text label;
    Text device;
};

StatusLine statusLine(const Machine::SystemInfo& info) {
    StatusLine line;
    const std::string warning = info.cpuOnlyWarning.get();
    if (!warning.empty()) {
        line.warning = ui::stringToUTF16Char(warning);
        return line;
    }
    const std::string device = info.deviceName.get();
    if (device.empty()) return line;
    const std::string api = info.gpuApi.get();
    line.label = ui::stringToUTF16Char("GPU:");
    line.device = ui::stringToUTF16Char(api.empty() ? device : device + " " + api);
    return line;
}

// The Drawbot suites and the drawing reference of one draw event.
struct DrawingAccess {
    DRAWBOT_Suites suites{};
    bool suitesHeld = false;
    DRAWBOT_DrawRef reference = nullptr;
};

// Acquires the Drawbot suites and asks the custom-UI suite for the context's drawing reference. The custom-UI
// suite is given back whatever the reference call answered.
PF_Err acquireDrawing(PF_InData* in_data, PF_OutData* out_data, PF_ContextH context, DrawingAccess& access) {
    PF_Err err = AEFX_AcquireDrawbotSuites(in_data, out_data, &access.suites);
    access.suitesHeld = err == PF_Err_NONE;
    PF_EffectCustomUISuite1* customUI = nullptr;
    if (!err) {
        err = AEFX_AcquireSuite(in_data, out_data, kPFEffectCustomUISuite, kPFEffectCustomUISuiteVersion1, nullptr,
                                reinterpret_cast<void**>(&customUI));
    }
    if (!err && customUI) {
        err = customUI->PF_GetDrawingReference(context, &access.reference);
        keepFirstError(err, AEFX_ReleaseSuite(in_data, out_data, kPFEffectCustomUISuite,
                                              kPFEffectCustomUISuiteVersion1, nullptr));
    }
    return err;
}

// Gives back the Drawbot suites when they were acquired.
PF_Err releaseDrawing(PF_InData* in_data, PF_OutData* out_data, const DrawingAccess& access) {
    return access.suitesHeld ? AEFX_ReleaseDrawbotSuites(in_data, out_data) : PF_Err_NONE;
}

PF_Err supplierAndSurface(const DrawingAccess& access, DRAWBOT_SupplierRef& supplier, DRAWBOT_SurfaceRef& surface) {
    PF_Err err = access.suites.drawbot_suiteP->GetSupplier(access.reference, &supplier);
    if (!err) err = access.suites.drawbot_suiteP->GetSurface(access.reference, &surface);
    return err;
}

// The About control: a dark box as wide as the picture and as tall as the control's area, the picture at the
// area's top-left corner, and the status line 14 below the picture, 5 in from the left. Without a picture the
// box and the line are placed as for a picture of 0 x 0.
PF_Err drawPanel(PF_HandleSuite1* handles, PF_Handle globalHandle, const DrawingAccess& access,
                 const PF_LRect& frame, const StatusLine& status) {
    const DRAWBOT_Suites& suites = access.suites;
    DRAWBOT_SupplierRef supplier = nullptr;
    DRAWBOT_SurfaceRef surface = nullptr;
    PF_Err err = supplierAndSurface(access, supplier, surface);

    const auto* global =
        static_cast<const GlobalData*>(globalHandle ? handles->host_lock_handle(globalHandle) : nullptr);
    const DrawbotCachedImage* picture = global ? global->aboutImage : nullptr;
    // Locked until the image is made from them. Pixels that cannot be reached are drawn as no picture: the host's
    // image creation is never handed a null buffer.
    const void* pixels = picture && picture->pixels ? handles->host_lock_handle(picture->pixels) : nullptr;
    if (!pixels) picture = nullptr;
    const A_long pictureWidth = picture ? picture->width : 0;
    const A_long pictureHeight = picture ? picture->height : 0;

    ui::ColoredBrush boxBrush(suites, supplier, kBoxColor);
    ui::Path path(suites, supplier, surface);
    // A box that cannot be filled leaves the panel without it; the rest is drawn all the same.
    path.DrawBox(boxBrush, DRAWBOT_RectF32{static_cast<float>(frame.left), static_cast<float>(frame.top),
                                           static_cast<float>(pictureWidth),
                                           static_cast<float>(frame.bottom - frame.top)});

    DRAWBOT_ImageRef image = nullptr;
    if (picture) {
        if (!err) {
            err = suites.supplier_suiteP->NewImageFromBuffer(supplier, picture->width, picture->height,
                                                             picture->channels * picture->width,
                                                             picture->pixelLayout, pixels, &image);
        }
        handles->host_unlock_handle(picture->pixels);
    }
    if (!err && image) {
        const DRAWBOT_PointF32 corner{static_cast<float>(frame.left), static_cast<float>(frame.top)};
        err = suites.surface_suiteP->DrawImage(surface, image, &corner, 1.0f);
    }

    ui::Font label(suites, supplier, kLabelColor, kPanelFontSize);
    ui::Font device(suites, supplier, kDeviceColor, kPanelFontSize);
    ui::Font warning(suites, supplier, kWarningColor, kPanelFontSize);
    const DRAWBOT_PointF32 origin{static_cast<float>(frame.left + 5),
                                  static_cast<float>(frame.top + pictureHeight + 14)};
    if (status.warning) {
        if (!err) err = drawText(suites, surface, warning.brush, warning.font, status.warning, origin);
    } else if (status.device) {
        if (!err) err = drawText(suites, surface, label.brush, label.font, status.label, origin);
        const DRAWBOT_PointF32 deviceOrigin{origin.x + 27.0f, origin.y};
        if (!err) err = drawText(suites, surface, device.brush, label.font, status.device, deviceOrigin);
    }

    if (global) handles->host_unlock_handle(globalHandle);
    if (image) keepFirstError(err, suites.supplier_suiteP->ReleaseObject(image));
    return err;
}

// The CPU-only warning in 20 points at (10, 30) and its hint in 14 points below it, in red.
PF_Err drawCompositionWarning(const DrawingAccess& access, const Text& warning, const Text& hint) {
    const DRAWBOT_Suites& suites = access.suites;
    DRAWBOT_SupplierRef supplier = nullptr;
    DRAWBOT_SurfaceRef surface = nullptr;
    PF_Err err = supplierAndSurface(access, supplier, surface);
    if (!warning) return err;

    DRAWBOT_FontRef bigFont = nullptr;
    DRAWBOT_FontRef smallFont = nullptr;
    DRAWBOT_BrushRef brush = nullptr;
    if (!err) err = suites.supplier_suiteP->NewDefaultFont(supplier, kCompositionWarningSize, &bigFont);
    if (!err) err = suites.supplier_suiteP->NewDefaultFont(supplier, kCompositionHintSize, &smallFont);
    if (!err) err = suites.supplier_suiteP->NewBrush(supplier, &kCompositionColor, &brush);

    DRAWBOT_PointF32 origin{10.0f, 30.0f};
    if (!err) err = drawText(suites, surface, brush, bigFont, warning, origin);
    origin.y += 14.0f;
    if (!err) err = drawText(suites, surface, brush, smallFont, hint, origin);

    if (brush) keepFirstError(err, suites.supplier_suiteP->ReleaseObject(brush));
    if (bigFont) keepFirstError(err, suites.supplier_suiteP->ReleaseObject(bigFont));
    if (smallFont) keepFirstError(err, suites.supplier_suiteP->ReleaseObject(smallFont));
    return err;
}

}  // namespace

PF_Err HandleEvent(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output,
                   PF_EventExtra* extra) {
    // A draw event needs its window's context as much as its record.
    if (!extra || (extra->e_type == PF_Event_DRAW && !extra->contextH)) {
        QV_LOG_ERROR("Something wrong. Extra is MULL");
        return PF_Err_INVALID_INDEX;
    }
    if (extra->e_type != PF_Event_DRAW) return PF_Err_NONE;
    if (extra->contextH->w_type == PF_Window_EFFECT) return DrawEvent(in_data, out_data, params, output, extra);
    return DrawCompUIEvent(in_data, out_data, params, output, extra);
}

PF_Err DrawEvent(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef*[], PF_LayerDef*, PF_EventExtra* extra) {
    if (extra->effect_win.area != PF_EA_CONTROL) return PF_Err_NONE;
    AEGP_SuiteHandler suiteHandler(in_data->pica_basicP);
    // Asked for first: a host without it makes the handler throw while nothing is held yet.
    PF_HandleSuite1* handles = suiteHandler.HandleSuite1();
    const StatusLine status = statusLine(*Machine::SkeletonInfo::getInstance().info);

    DrawingAccess access;
    PF_Err err = acquireDrawing(in_data, out_data, extra->contextH, access);
    if (!access.reference) {
        keepFirstError(err, releaseDrawing(in_data, out_data, access));
        QV_LOG_ERROR("Cannot acquire Drawing Reference");
        return err;
    }
    if (!err) err = drawPanel(handles, in_data->global_data, access, extra->effect_win.current_frame, status);
    keepFirstError(err, releaseDrawing(in_data, out_data, access));
    if (!err) extra->evt_out_flags = PF_EO_HANDLED_EVENT;
    return err;
}

PF_Err DrawCompUIEvent(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef*[], PF_LayerDef*,
                       PF_EventExtra* extra) {
    const Machine::SystemInfo& info = *Machine::SkeletonInfo::getInstance().info;
    Text warning, hint;
    if (const std::string text = info.cpuOnlyWarning.get(); !text.empty()) {
        warning = ui::stringToUTF16Char(text);
        hint = ui::stringToUTF16Char(info.cpuOnlyHint.get());
    }

    DrawingAccess access;
    PF_Err err = acquireDrawing(in_data, out_data, extra->contextH, access);
    if (!access.reference) {
        keepFirstError(err, releaseDrawing(in_data, out_data, access));
        QV_LOG_ERROR("Cannot acquire Drawing Reference");
        return err;
    }
    if (!err) err = drawCompositionWarning(access, warning, hint);
    keepFirstError(err, releaseDrawing(in_data, out_data, access));
    return err;
}

namespace ui {

ColoredBrush::ColoredBrush(const DRAWBOT_Suites& suites, DRAWBOT_SupplierRef supplier, const DRAWBOT_ColorRGBA& color)
    : err(PF_Err_NONE), color(color), supplier(supplier), brush(nullptr), suites(suites) {
    err = this->suites.supplier_suiteP->NewBrush(supplier, &this->color, &brush);
}

ColoredBrush::~ColoredBrush() {
    if (!err) err = suites.supplier_suiteP->ReleaseObject(brush);
}

Path::Path(const DRAWBOT_Suites& suites, DRAWBOT_SupplierRef supplier, DRAWBOT_SurfaceRef surface)
    : err(PF_Err_NONE), path(nullptr), suites(&suites), surface(surface), supplier(supplier) {
    err = suites.supplier_suiteP->NewPath(supplier, &path);
}

Path::~Path() {
    if (path && !err) err = suites->supplier_suiteP->ReleaseObject(path);
}

PF_Err Path::DrawBox(const ColoredBrush& brush, const DRAWBOT_RectF32& box) {
    DRAWBOT_PathRef boxPath = nullptr;
    PF_Err e = suites->supplier_suiteP->NewPath(supplier, &boxPath);
    if (!e) e = suites->path_suiteP->AddRect(boxPath, &box);
    if (!e) e = suites->surface_suiteP->FillPath(surface, brush.brush, boxPath, kDRAWBOT_FillType_Winding);
    if (boxPath) suites->supplier_suiteP->ReleaseObject(boxPath);
    return e;
}

Font::Font(const DRAWBOT_Suites& suites, DRAWBOT_SupplierRef supplier, const DRAWBOT_ColorRGBA& color, float size)
    : err(PF_Err_NONE), size(size), color(color), font(nullptr), brush(nullptr), suites(&suites) {
    PF_Err e = PF_Err_NONE;
    if (this->size == 0.0f) e = suites.supplier_suiteP->GetDefaultFontSize(supplier, &this->size);
    if (!e) e = suites.supplier_suiteP->NewDefaultFont(supplier, this->size, &font);
    if (!e) e = suites.supplier_suiteP->NewBrush(supplier, &this->color, &brush);
}

Font::~Font() {
    // Each reference that was made is given back, even when giving back the other failed.
    PF_Err e = PF_Err_NONE;
    if (brush) e = suites->supplier_suiteP->ReleaseObject(brush);
    if (font) keepFirstError(e, suites->supplier_suiteP->ReleaseObject(font));
    err = e;
}

// The standard UTF-8 converters are deprecated, but they are what the text conversion is built on.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#if QV_TARGET_WINDOWS
// UTF-8 into UTF-16 units: a character outside the Basic Multilingual Plane becomes a surrogate pair.
using WideConverter = std::wstring_convert<std::codecvt_utf8_utf16<WideChar>, WideChar>;
#else
// UTF-8 into 32-bit characters.
using WideConverter = std::wstring_convert<std::codecvt_utf8<WideChar>, WideChar>;
#endif

namespace {
// Whether the bytes hold an encoded surrogate (ED A0 80 to ED BF BF), which UTF-8 forbids but this library's
// converters let through. ED is never a continuation byte, so each one found starts a sequence.
bool holdsEncodedSurrogate(const std::string& text) {
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) == 0xED && (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0xA0) {
            return true;
        }
    }
    return false;
}
}  // namespace

std::unique_ptr<UTF16Char[]> stringToUTF16Char(const std::string& text) {
    WideConverter converter;  // built without error texts: bytes that are not UTF-8 throw std::range_error
    if (holdsEncodedSurrogate(text)) throw std::range_error("wstring_convert::from_bytes");
    const std::basic_string<WideChar> wide = converter.from_bytes(text);
    // This library's converter stops quietly before a sequence that the text ends in the middle of.
    if (converter.converted() != text.size()) throw std::range_error("wstring_convert::from_bytes");
    const WideChar* units = wide.c_str();
#if QV_TARGET_WINDOWS
    const size_t length = std::char_traits<WideChar>::length(units);
#else
    size_t length = 0;
    for (const WideChar* c = units; *c != 0; ++c) length += static_cast<char32_t>(*c) > 0xFFFF ? 2 : 1;
#endif
    auto out = std::make_unique<UTF16Char[]>(length + 1);
    stringLiteralIntoUTF16(units, out.get());
    out[length] = 0;
    return out;
}
#pragma GCC diagnostic pop

void stringLiteralIntoUTF16(const WideChar* text, UTF16Char* out) {
#if QV_TARGET_WINDOWS
    wcscpy_s(out, std::char_traits<WideChar>::length(text) + 1, text);
#else
    const size_t length = std::wcslen(text);
    CFStringRef string = CFStringCreateWithBytes(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(text),
                                                 static_cast<CFIndex>(length * sizeof(WideChar)),
                                                 kCFStringEncodingUTF32LE, false);
    if (!string) {  // not UTF-32 text: a surrogate or a value beyond Unicode
        out[0] = 0;
        return;
    }
    const CFIndex units = CFStringGetLength(string);
    const CFIndex written =
        CFStringGetBytes(string, CFRangeMake(0, units), kCFStringEncodingUTF16, 0, false,
                         reinterpret_cast<UInt8*>(out), units * static_cast<CFIndex>(sizeof(UTF16Char)), nullptr);
    out[written] = 0;
    CFRelease(string);
#endif
}

}  // namespace ui
