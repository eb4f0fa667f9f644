// What the effect's drawing is expected to leave on a host surface, and readable printing of what was drawn.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "AE_Effect.h"
#include "Drawing/DrawnOperations.h"

namespace qvtest {

inline constexpr DRAWBOT_ColorRGBA kBoxColor{0.11f, 0.11f, 0.11f, 1.0f};
inline constexpr DRAWBOT_ColorRGBA kLabelColor{1.0f, 1.0f, 1.0f, 0.9f};
inline constexpr DRAWBOT_ColorRGBA kDeviceColor{0.17f, 0.7f, 0.46f, 1.0f};
inline constexpr DRAWBOT_ColorRGBA kWarningColor{1.0f, 0.15f, 0.05f, 0.9f};
inline constexpr DRAWBOT_ColorRGBA kOpaqueRed{1.0f, 0.0f, 0.0f, 1.0f};

// The dark box of the About control: `width` wide from the area's top-left corner, as tall as the area.
host::DrawnOperation aboutBox(const PF_LRect& area, float width);
// The About picture at the area's top-left corner, fully opaque.
host::DrawnOperation aboutPicture(const host::ImagePixels& picture, const PF_LRect& area);
// A text in the effect panel: 11 points, left-aligned, not truncated.
host::DrawnOperation panelText(const std::u16string& text, const DRAWBOT_ColorRGBA& color, float x, float y);
// A text in the composition or layer window, in opaque red.
host::DrawnOperation windowText(const std::u16string& text, float size, float x, float y);

// UTF-16 units of ASCII text.
std::u16string utf16(const std::string& ascii);
// A short name per drawn record: "box", "picture", or the text drawn (non-ASCII units as \uXXXX).
std::vector<std::string> shapes(const std::vector<host::DrawnOperation>& drawn);

}  // namespace qvtest

namespace host {
void PrintTo(const FilledPath& fill, std::ostream* out);
void PrintTo(const DrawnImage& image, std::ostream* out);
void PrintTo(const DrawnString& text, std::ostream* out);
}  // namespace host
