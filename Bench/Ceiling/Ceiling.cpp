/*
 * Renders one frame of the main pass on the CPU, with every loop written so that it vectorises.
 * The constructor splits the frame into bands of kRowsPerTask rows. render hands each band to
 * renderRows on a parallel task. renderRows works through its band one row at a time, in stages:
 * the rotated coordinates, the iterated pattern, the hue-rotated colour, the luminance mask, three
 * texel indices and the blend. Each stage writes to scratch arrays that belong to that task only,
 * and each task writes only its own rows of the output.
 */
#include "Ceiling.h"

#include <algorithm>
#include <cmath>
#include <execution>
#include <vector>

// Built with -O3 -march=native -ffast-math -fopenmp-simd: the loops below vectorise, their cos, sin,
// exp and log through the vector maths library. GCC does not vectorise a loop in which it pairs a sin
// and a cos of one argument into sincos, nor one that reads through captured references, so every
// loop reads plain local pointers and values.

CeilingRender::CeilingRender(std::uint32_t width, std::uint32_t height, const KernelData& controls)
    : width_(width), height_(height), controls_(controls) {
    // Holds the first row of each band. With a height of 1080 that is 270 bands, starting at rows
    // 0, 4, … and ending at 1076. When the height is not a multiple of four, the last band is cut
    // short by the std::min in render.
    for (std::uint32_t first = 0; first < height; first += kRowsPerTask) firstRows_.push_back(first);
}

void CeilingRender::render(const float* input, float* output) {
    // The lambda captures by reference. It is still free of races because the bands' row ranges
    // are disjoint and the input is only read. for_each returns after every band is done.
    std::for_each(std::execution::par, firstRows_.begin(), firstRows_.end(), [&](std::uint32_t first) {
        renderRows(first, std::min(first + kRowsPerTask, height_), input, output);
    });
}

namespace {

// The index of the texel at (u, v): mirror-wrapped when outside, the position raised by 2^-20 of
// itself, truncated and kept in the image, as the kernel does.
inline int texelIndex(float u, float v, float w, float h, int width) {
    // Positions already in [0, 1) skip the wrap.
    if (u < 0.0f || u >= 1.0f || v < 0.0f || v >= 1.0f) {
        // The half-texel shift makes the mirror fold on pixel edges. For example, with w = 1920
        // and u = 1.2: shifted, u is 1.20052; the floor term is 0; it folds to 0.79948, and after
        // the shift back it is 0.79896. For u = -0.1, the floor term adds 2, giving 1.90052, which
        // folds to 0.09896.
        const float pu = 1.0f / w, pv = 1.0f / h;
        u += pu;
        v += pv;
        u -= 2.0f * std::floor(u * 0.5f);
        v -= 2.0f * std::floor(v * 0.5f);
        u = (u > 1.0f ? 2.0f - u : u) - pu;
        v = (v > 1.0f ? 2.0f - v : v) - pv;
    }
    // The clamp keeps the index inside the image even when rounding after the fold lands exactly
    // on 1.
    const float column = std::min(std::max(u * w * 1.00000095367431640625f, 0.0f), w - 1.0f);
    const float row = std::min(std::max(v * h * 1.00000095367431640625f, 0.0f), h - 1.0f);
    return int(row) * width + int(column);
}

}  // namespace

void CeilingRender::renderRows(std::uint32_t first, std::uint32_t end, const float* input, float* output) const {
    const int width = int(width_);
    const float w = float(width_), h = float(height_), m = std::min(w, h);
    // Copies the controls into locals, because the loops vectorise only when they read plain local
    // values.
    const KernelData c = controls_;
    const float cosAngle = std::cos(c.angle), sinAngle = std::sin(c.angle);
    // cos(2) is computed once here, so the colour loop has one fewer cos per pixel.
    const float cosHue = std::cos(c.hue), sinHue = std::sin(c.hue), cos2 = std::cos(2.0f);
    const float time = c.time, seed = float(c.seed), s2 = float(c.seed / 2);
    const float power = c.power, multiplier = c.multiplier, adding = c.adding;
    const float blueFactor = 1.0f + c.chromatic, redFactor = 1.0f - c.chromatic;
    const float xDisplace = c.x_displace, yDisplace = c.y_displace;
    // Supplies the result where base is exactly 0: 0 when power is positive, and 1 otherwise.
    const float zeroMask = power > 0.0f ? 0.0f : 1.0f;

    // Scratch space for one band, reused for every row in it: eight float arrays and three int
    // arrays, each one row wide. The slices are disjoint, which is what makes the __restrict
    // promises hold.
    std::vector<float> storage(std::size_t(width) * 8);
    float* __restrict sx = storage.data();
    float* __restrict sy = sx + width;
    float* __restrict a = sy + width;
    float* __restrict d = a + width;
    float* __restrict red = d + width;
    float* __restrict green = red + width;
    float* __restrict blue = green + width;
    float* __restrict lum = blue + width;
    std::vector<int> indices(std::size_t(width) * 3);
    int* __restrict redAt = indices.data();
    int* __restrict greenAt = redAt + width;
    int* __restrict blueAt = greenAt + width;

    for (std::uint32_t yi = first; yi < end; ++yi) {
        const float y = float(yi);
        // Divides by the shorter side, so that side spans -1 to 1. For h = 1080, row 0 gives -1;
        // for w = 1920, column 0 gives about -1.78.
        const float py = (2.0f * y - h) / m;
#pragma omp simd
        for (int x = 0; x < width; ++x) {
            const float px = (2.0f * float(x) - w) / m;
            sx[x] = px * cosAngle - py * sinAngle;
            sy[x] = px * sinAngle + py * cosAngle;
            a[x] = 0.0f;
            // Starts offset by -time/2; the colour stage adds this back.
            d[x] = -time * 0.5f;
        }
        // The iteration loop sits outside the pixel loop. Each step reads the a and d values of
        // the step before it.
        for (int step = 0; step < c.iterations; ++step) {
            const float i = float(step);
#pragma omp simd
            for (int x = 0; x < width; ++x) {
                // a is updated first, and the update of d uses the new value.
                const float na = a[x] + std::cos(i - d[x] - a[x] * sx[x] + s2);
                a[x] = na;
                d[x] = d[x] + std::sin(sy[x] * i + na + seed);
            }
        }
        // The pattern's colour, hue-rotated in YIQ space, then the mask.
#pragma omp simd
        for (int x = 0; x < width; ++x) {
            const float dx = d[x] + time * 0.5f, ax = a[x];
            const float nx = std::cos(sx[x] * dx) * 0.6f + 0.4f;
            const float ny = std::cos(sy[x] * ax) * 0.6f + 0.4f;
            const float nz = std::cos(ax + dx) * 0.5f + 0.5f;
            const float r = std::cos(nx * std::cos(dx) * 0.6f + 0.5f);
            const float g = std::cos(ny * std::cos(ax) * 0.6f + 0.5f);
            const float b = std::cos(nz * cos2 * 0.6f + 0.5f);
            const float Y = 0.299f * r + 0.587f * g + 0.114f * b;
            const float I = 0.596f * r - 0.275f * g - 0.321f * b;
            const float Q = 0.212f * r - 0.523f * g + 0.311f * b;
            const float turnedI = I * cosHue - Q * sinHue, turnedQ = I * sinHue + Q * cosHue;
            red[x] = Y + 0.956f * turnedI + 0.621f * turnedQ;
            green[x] = Y - 0.272f * turnedI - 0.647f * turnedQ;
            blue[x] = Y - 1.107f * turnedI + 1.704f * turnedQ;
            // Keeps the unoffset d, which the displacement stage below reads.
            d[x] = dx;
        }
#pragma omp simd
        for (int x = 0; x < width; ++x) {
            const float base = (1.0f - (0.3f * red[x] + 0.59f * green[x] + 0.11f * blue[x])) * multiplier;
            // The floor of 1e-30 keeps log finite in lanes whose result is then discarded.
            const float positive = std::exp(power * std::log(std::max(base, 1e-30f)));
            const float value = base > 0.0f ? positive : (base < 0.0f ? 0.0f : zeroMask);
            lum[x] = std::min(std::max(value, 0.0f), 1.0f);
        }
        const float v = y / h;
#pragma omp simd
        for (int x = 0; x < width; ++x) {
            const float u = float(x) / w, shiftX = d[x] * xDisplace, shiftY = a[x] * yDisplace;
            redAt[x] = texelIndex(u + shiftX * redFactor, v + shiftY * redFactor, w, h, width);
            greenAt[x] = texelIndex(u + shiftX, v + shiftY, w, h, width);
            blueAt[x] = texelIndex(u + shiftX * blueFactor, v + shiftY * blueFactor, w, h, width);
        }
        // Row yi starts width × 4 floats per row into the output.
        float* __restrict out = output + std::size_t(yi) * std::size_t(width) * 4;
        const float* __restrict in = input;
#pragma omp simd
        for (int x = 0; x < width; ++x) {
            // Gathers channel 2 (red), channel 1 (green) and channel 0 (blue), each from its own
            // displaced texel; alpha is taken from the green texel.
            const float fr = in[4 * redAt[x] + 2], fg = in[4 * greenAt[x] + 1], fb = in[4 * blueAt[x]];
            const float fa = in[4 * greenAt[x] + 3], t = lum[x];
            // A mask value t of 0 leaves the input unchanged, and t of 1 gives input × adding +
            // pattern.
            out[4 * x] = fb + (fb * adding + blue[x] - fb) * t;
            out[4 * x + 1] = fg + (fg * adding + green[x] - fg) * t;
            out[4 * x + 2] = fr + (fr * adding + red[x] - fr) * t;
            out[4 * x + 3] = fa;
        }
    }
}
