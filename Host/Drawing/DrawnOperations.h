// What an effect drew on a host's drawing surface, one record per drawing call, in the order of the calls.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "AE_EffectDrawbot.h"
#include "FontFace.h"

inline bool operator==(const DRAWBOT_ColorRGBA& a, const DRAWBOT_ColorRGBA& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}
inline bool operator==(const DRAWBOT_RectF32& a, const DRAWBOT_RectF32& b) {
    return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
}
inline bool operator==(const DRAWBOT_PointF32& a, const DRAWBOT_PointF32& b) { return a.x == b.x && a.y == b.y; }

namespace host {

// The pixels of a Drawbot image, copied from the effect's buffer when the image was made.
struct ImagePixels {
    int width = 0;
    int height = 0;
    int rowBytes = 0;
    DRAWBOT_PixelLayout layout = kDRAWBOT_PixelLayout_24RGB;
    std::vector<unsigned char> bytes;  // height rows of rowBytes bytes

    bool operator==(const ImagePixels&) const = default;
};

struct FilledPath {
    std::vector<DRAWBOT_RectF32> rects;  // the path's rectangles
    DRAWBOT_ColorRGBA color;             // the brush's
    DRAWBOT_FillType fillType;

    bool operator==(const FilledPath&) const = default;
};

struct DrawnImage {
    ImagePixels image;
    DRAWBOT_PointF32 origin;  // where the image's top-left corner lies
    float alpha;

    bool operator==(const DrawnImage&) const = default;
};

struct DrawnString {
    std::u16string text;      // the UTF-16 units before the terminating 0
    float fontSize;
    DRAWBOT_ColorRGBA color;  // the brush's
    DRAWBOT_PointF32 origin;  // the start of the text's baseline
    DRAWBOT_TextAlignment alignment;
    DRAWBOT_TextTruncation truncation;
    float truncationWidth;
    FontFace face = FontFace::Default;

    bool operator==(const DrawnString&) const = default;
};

using DrawnOperation = std::variant<FilledPath, DrawnImage, DrawnString>;

}  // namespace host
