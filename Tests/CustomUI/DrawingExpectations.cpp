#include "DrawingExpectations.h"

#include <cstdio>

namespace qvtest {
namespace {

std::string narrow(const std::u16string& text) {
    std::string out;
    for (char16_t unit : text) {
        if (unit >= 0x20 && unit < 0x7F) {
            out += char(unit);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\u%04X", unsigned(unit));
            out += escaped;
        }
    }
    return out;
}

}  // namespace

host::DrawnOperation aboutBox(const PF_LRect& area, float width) {
    // The box's width is passed in, and its height comes from the area: an area from top 40 to
    // bottom 100 gives a box 60 tall.
    const DRAWBOT_RectF32 box{float(area.left), float(area.top), width, float(area.bottom - area.top)};
    return host::FilledPath{{box}, kBoxColor, kDRAWBOT_FillType_Winding};
}

host::DrawnOperation aboutPicture(const host::ImagePixels& picture, const PF_LRect& area) {
    // The picture is placed at the area's top-left corner with alpha 1.
    return host::DrawnImage{picture, {float(area.left), float(area.top)}, 1.0f};
}

host::DrawnOperation panelText(const std::u16string& text, const DRAWBOT_ColorRGBA& color, float x, float y) {
    // Panel text is 11 points, left-aligned, with no truncation and a truncation width of 0.
    return host::DrawnString{text, 11.0f, color, {x, y}, kDRAWBOT_TextAlignment_Left, kDRAWBOT_TextTruncation_None,
                             0.0f};
}

host::DrawnOperation windowText(const std::u16string& text, float size, float x, float y) {
    return host::DrawnString{text, size, kOpaqueRed, {x, y}, kDRAWBOT_TextAlignment_Left,
                             kDRAWBOT_TextTruncation_None, 0.0f};
}

// Each char becomes one UTF-16 unit.
std::u16string utf16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

std::vector<std::string> shapes(const std::vector<host::DrawnOperation>& drawn) {
    std::vector<std::string> names;
    for (const host::DrawnOperation& operation : drawn) {
        // A record of any other kind adds no name.
        if (std::holds_alternative<host::FilledPath>(operation)) names.push_back("box");
        if (std::holds_alternative<host::DrawnImage>(operation)) names.push_back("picture");
        if (const auto* text = std::get_if<host::DrawnString>(&operation)) names.push_back(narrow(text->text));
    }
    return names;
}

}  // namespace qvtest

namespace host {
namespace {

void print(const DRAWBOT_ColorRGBA& c, std::ostream* out) {
    *out << "rgba(" << c.red << ", " << c.green << ", " << c.blue << ", " << c.alpha << ")";
}

}  // namespace

// These overloads are in namespace host, next to the record types, so gtest finds them through
// argument-dependent lookup.
void PrintTo(const FilledPath& fill, std::ostream* out) {
    *out << "fill of";
    for (const DRAWBOT_RectF32& r : fill.rects) {
        *out << " [" << r.left << ", " << r.top << ", " << r.width << " x " << r.height << "]";
    }
    *out << " in ";
    print(fill.color, out);
    *out << ", fill type " << fill.fillType;
}

void PrintTo(const DrawnImage& image, std::ostream* out) {
    *out << "image " << image.image.width << " x " << image.image.height << ", " << image.image.rowBytes
         << " bytes a row, layout " << image.image.layout << ", " << image.image.bytes.size() << " bytes at ("
         << image.origin.x << ", " << image.origin.y << "), alpha " << image.alpha;
}

void PrintTo(const DrawnString& text, std::ostream* out) {
    *out << "text \"" << qvtest::shapes({text}).front() << "\", " << text.fontSize << " pt in ";
    print(text.color, out);
    *out << " at (" << text.origin.x << ", " << text.origin.y << "), alignment " << text.alignment
         << ", truncation " << text.truncation << " " << text.truncationWidth;
}

}  // namespace host
