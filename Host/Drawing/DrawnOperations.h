// What an effect drew on a host's drawing surface, one record per drawing call, in the order of the calls.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "AE_EffectDrawbot.h"

namespace host {

// The pixels of a Drawbot image, copied from the effect's buffer when the image was made.
struct ImagePixels {
    int width = 0;
    int height = 0;
    int rowBytes = 0;
    DRAWBOT_PixelLayout layout = kDRAWBOT_PixelLayout_24RGB;
    std::vector<unsigned char> bytes;  // height rows of rowBytes bytes
};

struct FilledPath {
    std::vector<DRAWBOT_RectF32> rects;  // the path's rectangles
    DRAWBOT_ColorRGBA color;             // the brush's
    DRAWBOT_FillType fillType;
};

struct DrawnImage {
    ImagePixels image;
    DRAWBOT_PointF32 origin;  // where the image's top-left corner lies
    float alpha;
};

struct DrawnString {
    std::u16string text;      // the UTF-16 units before the terminating 0
    float fontSize;
    DRAWBOT_ColorRGBA color;  // the brush's
    DRAWBOT_PointF32 origin;  // the start of the text's baseline
    DRAWBOT_TextAlignment alignment;
    DRAWBOT_TextTruncation truncation;
    float truncationWidth;
};

using DrawnOperation = std::variant<FilledPath, DrawnImage, DrawnString>;

}  // namespace host
