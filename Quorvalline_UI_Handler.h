// The effect panel's About picture: where it comes from and how it is decoded for drawing.
#pragma once

#include <string>

#include "AE_Effect.h"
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
