// Pixels in each layout the host holds them in (its pictures, GPU worlds of floats or half floats, padded rows,
// part of a larger picture) convert into one another and encode into the same PNG samples: values clamped to 0..1
// (NaN: 0) and rounded to the nearest step, halves up, as the PNG writer has always rounded them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "PictureComparison.h"
#include "Render/ImageFiles.h"
#include "Render/InputLayer.h"
#include "Render/PixelRows.h"
#include "TestSupport.h"

namespace {

using host::ChannelOrder;
using host::PixelLayout;
using host::PixelRows;
using host::SampleType;

// Samples that test the clamping and the rounding: outside 0..1, NaN, halfway between two 8-bit steps and between
// two 16-bit steps, just below and above those, and plain values.
host::Image edgePicture() {
    const float values[] = {-0.5f,
                            0.0f,
                            std::numeric_limits<float>::quiet_NaN(),
                            0.5f / 255,
                            1.5f / 255,
                            2.5f / 255,
                            std::nextafter(2.5f / 255, 0.0f),
                            127.5f / 255,
                            0.5f / 65535,
                            32767.5f / 65535,
                            std::nextafter(32767.5f / 65535, 1.0f),
                            0.25f,
                            0.999f,
                            std::nextafter(1.0f, 0.0f),
                            1.0f,
                            2.0f,
                            std::numeric_limits<float>::infinity()};
    host::Image picture(5, 3);
    for (size_t i = 0; i < picture.rgba.size(); ++i) picture.rgba[i] = values[(i * 7) % std::size(values)];
    return picture;
}

// The sample the PNG writer has always written for a value.
long expectedSample(float value, int depth) {
    const float full = depth == 8 ? 255.0f : 65535.0f;
    if (!(value > 0.0f)) return 0;
    return value >= 1.0f ? long(full) : std::lround(value * full);
}

// The picture in another layout: its own memory, and the rows over it.
struct Laid {
    std::vector<std::byte> memory;
    PixelRows rows;
};
Laid layOut(const host::Image& picture, ChannelOrder order, SampleType sample, int paddingPixels) {
    PixelLayout layout = PixelLayout::packed(picture.width, picture.height, order, sample);
    layout.rowBytes += size_t(paddingPixels) * layout.pixelBytes();
    Laid laid{std::vector<std::byte>(layout.bytes(), std::byte{0x5a}), {}};
    host::convertPixels(picture, laid.memory.data(), layout);
    laid.rows = PixelRows(laid.memory.data(), layout);
    return laid;
}

struct Layout {
    const char* name;
    ChannelOrder order;
    SampleType sample;
    int padding;
};
const Layout kLayouts[] = {
    {"packed RGBA floats (a picture)", ChannelOrder::RGBA, SampleType::Float32, 0},
    {"padded BGRA floats (a GPU world)", ChannelOrder::BGRA, SampleType::Float32, 3},
    {"packed BGRA half floats", ChannelOrder::BGRA, SampleType::Float16, 0},
    {"padded RGBA half floats", ChannelOrder::RGBA, SampleType::Float16, 1},
};

TEST(PixelRows, ConvertedToAnyLayoutAndBackThePixelsStay) {
    host::Image picture(6, 4);
    for (size_t i = 0; i < picture.rgba.size(); ++i) picture.rgba[i] = float(i) / 8.0f - 1.0f;  // halves hold these
    for (const Layout& layout : kLayouts) {
        const Laid laid = layOut(picture, layout.order, layout.sample, layout.padding);
        EXPECT_TRUE(qvtest::picturesMatch(host::imageOf(laid.rows), picture, 0.0f)) << layout.name;
        // The padding after each row is cleared.
        const size_t rowPixelBytes = laid.rows.layout.pixelBytes() * size_t(picture.width);
        for (int y = 0; y < picture.height; ++y) {
            for (size_t b = rowPixelBytes; b < laid.rows.layout.rowBytes; ++b) {
                ASSERT_EQ(laid.rows.row(y)[b], std::byte{0}) << layout.name << ", row " << y;
            }
        }
    }
    // A layer is the picture reordered where it lies.
    const host::InputLayer layer{host::Image(picture)};
    EXPECT_EQ(layer.rows().layout.order, ChannelOrder::BGRA);
    EXPECT_TRUE(qvtest::picturesMatch(host::imageOf(layer.rows()), picture, 0.0f));
}

TEST(PixelRows, EveryLayoutEncodesIntoTheSamePngSamples) {
    const qvtest::TempDir dir;
    const host::Image picture = edgePicture();
    // A part of a larger picture: rows that lie further apart than the part is wide.
    host::Image larger(9, 6);
    for (int y = 0; y < picture.height; ++y) {
        std::copy(picture.pixel(0, y), picture.pixel(0, y) + picture.width * 4, larger.pixel(2, y + 1));
    }
    for (const int depth : {8, 16}) {
        std::vector<std::pair<std::string, PixelRows>> sources{{"a part of a larger picture",
                                                                PixelRows(larger).part(2, 1, 5, 3)}};
        std::vector<Laid> laid;
        laid.reserve(std::size(kLayouts));
        for (const Layout& layout : kLayouts) {
            laid.push_back(layOut(picture, layout.order, layout.sample, layout.padding));
            sources.emplace_back(layout.name, laid.back().rows);
        }
        for (const auto& [name, rows] : sources) {
            SCOPED_TRACE(name + ", " + std::to_string(depth) + " bits");
            const std::string file = (dir.path() / "frame.png").string();
            std::FILE* out = std::fopen(file.c_str(), "wb");
            ASSERT_NE(out, nullptr);
            host::writePng(rows, depth, out);
            ASSERT_EQ(std::fclose(out), 0);
            // What the writer was given, as floats: half floats hold the values to their own precision.
            const host::Image given = host::imageOf(rows);
            const host::Image read = host::readImage(file);
            ASSERT_EQ(read.width, picture.width);
            ASSERT_EQ(read.height, picture.height);
            const float full = depth == 8 ? 255.0f : 65535.0f;
            for (size_t i = 0; i < read.rgba.size(); ++i) {
                ASSERT_EQ(std::lround(read.rgba[i] * full), expectedSample(given.rgba[i], depth))
                    << "sample " << i << " given " << given.rgba[i];
            }
        }
    }
}

}  // namespace
