// What the effect tells its hosts about itself: names, version and capabilities. The property list and the
// registration entry are built from these, and global set-up reports the version and flags at run time.
#pragma once

#include "AE_Effect.h"

namespace registration {

inline constexpr const char* kEffectName = "Quorvalline";
inline constexpr const char* kDescription = "Quorvalline";  // the About text's second line
inline constexpr const char* kMatchName = "VNTRL_Quorvalline";
inline constexpr const char* kCategory = "Vantorell";
inline constexpr const char* kEntryPoint = "EffectMain";
inline constexpr const char* kBundleIdentifier = "com.vtl.quorvalline";
inline constexpr const char* kMakerFolder = "Vantorell";

constexpr A_long kKind = 0x65464B54;  // 'eFKT': an After Effects effect
constexpr A_long kInterfaceVersionMajor = 13;
constexpr A_long kInterfaceVersionMinor = 28;
constexpr A_long kReservedInfo = 8;
constexpr A_short kPropertyListVersionMajor = 2;
constexpr A_short kPropertyListVersionMinor = 0;
constexpr A_short kEffectInfoFlags = 0;

constexpr int kMajorVersion = 1;
constexpr int kMinorVersion = 1;
constexpr int kBugVersion = 0;
constexpr int kStageVersion = PF_Stage_DEVELOP;
constexpr int kBuildVersion = 1;
constexpr A_u_long kVersionWord = PF_VERSION(kMajorVersion, kMinorVersion, kBugVersion, kStageVersion, kBuildVersion);

constexpr A_long kOutFlags = PF_OutFlag_NON_PARAM_VARY | PF_OutFlag_PIX_INDEPENDENT | PF_OutFlag_CUSTOM_UI |
                             PF_OutFlag_DEEP_COLOR_AWARE | PF_OutFlag_SEND_UPDATE_PARAMS_UI;
constexpr A_long kOutFlags2 = PF_OutFlag2_PARAM_GROUP_START_COLLAPSED_FLAG | PF_OutFlag2_SUPPORTS_SMART_RENDER |
                              PF_OutFlag2_FLOAT_COLOR_AWARE | PF_OutFlag2_CUSTOM_UI_ASYNC_MANAGER |
                              PF_OutFlag2_SUPPORTS_GPU_RENDER_F32 | PF_OutFlag2_SUPPORTS_THREADED_RENDERING;

static_assert(kVersionWord == 0x00088001);
static_assert(kOutFlags == 0x06008404);
static_assert(kOutFlags2 == 0x0B001408);

}  // namespace registration
