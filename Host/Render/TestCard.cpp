#include "TestCard.h"

#include <algorithm>
#include <cmath>

#include "ParallelBands.h"

namespace host {
namespace {

void hueToRgb(float hue, float* rgb) {
    const float offsets[3] = {5.0f, 3.0f, 1.0f};  // red, green, blue
    for (int c = 0; c < 3; ++c) {
        const float k = std::fmod(offsets[c] + hue * 6.0f, 6.0f);
        rgb[c] = 1.0f - std::clamp(std::min(k, 4.0f - k), 0.0f, 1.0f);
    }
}

void paintRow(Image& card, int y) {
    const float w = float(card.width), h = float(card.height);
    const float unit = std::max(1.0f, std::min(w, h) / 12.0f);  // size of the checker squares
    for (int x = 0; x < card.width; ++x) {
        float* p = card.pixel(x, y);
        const float u = (float(x) + 0.5f) / w;
        const float v = (float(y) + 0.5f) / h;
        float rgb[3];
        // Background: a hue sweep across, darkening downwards.
        hueToRgb(u, rgb);
        const float shade = 0.35f + 0.65f * (1.0f - v);
        for (float& c : rgb) c *= shade;
        // Centre: a checkerboard inside a ring, with concentric thin rings for fine detail.
        const float dx = (float(x) - w / 2) / (std::min(w, h) / 2), dy = (float(y) - h / 2) / (std::min(w, h) / 2);
        const float radius = std::sqrt(dx * dx + dy * dy);
        if (radius < 0.6f) {
            const bool dark = (int(std::floor(float(x) / unit)) + int(std::floor(float(y) / unit))) % 2 != 0;
            const float grey = dark ? 0.1f : 0.9f;
            std::fill(rgb, rgb + 3, grey);
        } else if (radius < 0.9f) {
            const float ring = 0.5f + 0.5f * std::cos(radius * 60.0f);
            rgb[0] = ring;
            rgb[1] = 0.3f * ring;
            rgb[2] = 1.0f - ring;
        }
        // Bottom: eight grey steps.
        if (v > 0.88f) std::fill(rgb, rgb + 3, std::floor(u * 8.0f) / 7.0f);
        p[0] = rgb[0];
        p[1] = rgb[1];
        p[2] = rgb[2];
        p[3] = 1.0f;
    }
}

}  // namespace

Image makeTestCard(int width, int height) {
    Image card(width, height);
    // Rows on every core: a large card takes a noticeable part of a short render.
    forEachBand(size_t(height), 64, [&card](size_t first, size_t end) {
        for (size_t y = first; y < end; ++y) paintRow(card, int(y));
    });
    return card;
}

}  // namespace host
