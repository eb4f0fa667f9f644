// What the effect keeps in the host's global-data handle for as long as it is loaded.
#pragma once

#include "AEGP_Suites.h"
#include "AE_Effect.h"
#include "AE_EffectDrawbot.h"

// The About picture decoded once, in the form the panel drawing hands to Drawbot: `height` rows of
// `width` x `channels` bytes, top row first, rows back to back.
struct DrawbotCachedImage {
    PF_Handle pixels;  // owned: disposed of at global set-down
    A_long channels;
    A_long width;
    A_long height;
    DRAWBOT_PixelLayout pixelLayout;
};

struct GlobalData {
    DrawbotCachedImage* aboutImage = nullptr;  // owned; null when the picture could not be loaded
    AEGP_PluginID pluginId = 0;                // 0 when the effect did not register with AEGP
};
