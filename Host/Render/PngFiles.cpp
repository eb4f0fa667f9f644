// PNG through libspng: decoding with its checksum checks and with limits on what a file may make it hold, and
// encoding row by row. A damaged critical chunk (header, palette, pixels, end) or compressed stream is refused; a
// damaged ancillary chunk (a bad checksum, or contents that make no sense) is skipped as if it were not there: a
// picture whose transparency chunk is damaged reads as opaque.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <spng.h>

#include "HostError.h"
#include "ImageFiles.h"
#include "PictureDecoders.h"
#include "PictureLimits.h"

namespace host {
namespace {

// zlib's fastest level, and the row filters PNG writers use when writing fast (each row takes the one of them that
// suits it best): a rendered frame encodes in about a quarter of the time that zlib's default level (6) with all
// five filters takes, into a file about 40 % larger. Average and Paeth as well would add half as much time again
// for files about 1 % smaller (16-bit ones even come out larger).
constexpr int kPngCompressionLevel = 1;
constexpr int kPngRowFilters = SPNG_FILTER_CHOICE_NONE | SPNG_FILTER_CHOICE_SUB | SPNG_FILTER_CHOICE_UP;

// What the chunks beside the pixels (text, colour profile, ...) may hold: one chunk, and all of them together.
constexpr size_t kLargestChunk = size_t(8) << 20;
constexpr size_t kLargestChunkCache = size_t(64) << 20;

struct ContextFree {
    void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};
using Context = std::unique_ptr<spng_ctx, ContextFree>;

// Decoding: "a damaged PNG (reason)". A failed read is told by the source.
void checkDecoding(int error) {
    if (error != SPNG_OK) throw HostError("a damaged PNG (" + std::string(spng_strerror(error)) + ")");
}

// Encoding: the reason alone (for a failed write, the system's), for the caller to say which file it was.
void checkEncoding(int error) {
    if (error == SPNG_OK) return;
    throw HostError(error == SPNG_IO_ERROR && errno != 0 ? std::strerror(errno) : spng_strerror(error));
}

// Gives the library exactly the bytes it asks for, or says why it cannot.
int readFromSource(spng_ctx*, void* source, void* into, size_t count) {
    PictureSource& picture = *static_cast<PictureSource*>(source);
    if (picture.read(into, count) == count) return SPNG_OK;
    return picture.failure().empty() ? SPNG_IO_EOF : SPNG_IO_ERROR;
}

// Clamps to 0..1 (NaN: 0) and rounds to the nearest step, halves up as lround does, in a form the compiler turns
// into vector instructions (this file is built without floating-point traps for it): the fraction left after
// truncation is exact.
template <typename Sample>
Sample quantized(float value, float full) {
    const float positive = value > 0.0f ? value : 0.0f;
    const float clamped = positive < 1.0f ? positive : 1.0f;
    const float scaled = clamped * full;
    const int whole = int(scaled);
    return Sample(whole + (scaled - float(whole) >= 0.5f ? 1 : 0));
}

// One row of the pixels as red, green, blue and alpha samples.
template <typename Sample, typename From, bool kSwapRedBlue>
void quantizeRow(const std::byte* row, Sample* out, int width) {
    const float full = float(Sample(~Sample(0)));
    const From* in = reinterpret_cast<const From*>(row);
    for (size_t i = 0; i < size_t(width) * 4; i += 4) {
        out[i] = quantized<Sample>(float(in[i + (kSwapRedBlue ? 2 : 0)]), full);
        out[i + 1] = quantized<Sample>(float(in[i + 1]), full);
        out[i + 2] = quantized<Sample>(float(in[i + (kSwapRedBlue ? 0 : 2)]), full);
        out[i + 3] = quantized<Sample>(float(in[i + 3]), full);
    }
}

template <typename Sample>
using RowQuantizer = void (*)(const std::byte*, Sample*, int);

template <typename Sample>
RowQuantizer<Sample> quantizerFor(const PixelLayout& layout) {
    const bool swap = layout.order == ChannelOrder::BGRA;
    if (layout.sample == SampleType::Float32) {
        return swap ? quantizeRow<Sample, float, true> : quantizeRow<Sample, float, false>;
    }
    return swap ? quantizeRow<Sample, _Float16, true> : quantizeRow<Sample, _Float16, false>;
}

template <typename Sample>
void encodeRows(spng_ctx* context, const PixelRows& pixels) {
    const RowQuantizer<Sample> quantize = quantizerFor<Sample>(pixels.layout);
    const int height = pixels.layout.height;
    std::vector<Sample> row(size_t(pixels.layout.width) * 4);
    for (int y = 0; y < height; ++y) {
        quantize(pixels.row(y), row.data(), pixels.layout.width);
        errno = 0;
        const int error = spng_encode_row(context, row.data(), row.size() * sizeof(Sample));
        if (error != SPNG_OK && !(error == SPNG_EOI && y == height - 1)) checkEncoding(error);
    }
}

}  // namespace

Image decodePng(PictureSource& source) {
    const Context context(spng_ctx_new(0));
    if (!context) throw std::bad_alloc();
    checkDecoding(spng_set_png_stream(context.get(), readFromSource, &source));
    checkDecoding(spng_set_chunk_limits(context.get(), kLargestChunk, kLargestChunkCache));
    checkDecoding(spng_set_crc_action(context.get(), SPNG_CRC_ERROR, SPNG_CRC_DISCARD));
    spng_ihdr header{};
    checkDecoding(spng_get_ihdr(context.get(), &header));
    if (!pictureSizeAccepted(header.width, header.height)) throw HostError(tooLargeReason(header.width, header.height));

    const bool deep = header.bit_depth == 16;
    const int format = deep ? SPNG_FMT_RGBA16 : SPNG_FMT_RGBA8;
    size_t bytes = 0;
    checkDecoding(spng_decoded_image_size(context.get(), format, &bytes));
    std::vector<unsigned char> decoded(bytes);
    checkDecoding(spng_decode_image(context.get(), decoded.data(), decoded.size(), format, SPNG_DECODE_TRNS));
    checkDecoding(spng_decode_chunks(context.get()));  // the rest of the file, to its end: the last checksums

    Image image(int(header.width), int(header.height));
    if (deep) {
        const auto* samples = reinterpret_cast<const uint16_t*>(decoded.data());
        for (size_t i = 0; i < image.rgba.size(); ++i) image.rgba[i] = float(samples[i]) / 65535.0f;
    } else {
        for (size_t i = 0; i < image.rgba.size(); ++i) image.rgba[i] = float(decoded[i]) / 255.0f;
    }
    return image;
}

void writePng(const PixelRows& pixels, int bitsPerChannel, std::FILE* file) {
    const int width = pixels.layout.width, height = pixels.layout.height;
    if (width <= 0 || height <= 0) throw HostError("an empty picture has no PNG form");
    if (bitsPerChannel != 8 && bitsPerChannel != 16) throw HostError("a PNG is written with 8 or 16 bits per channel");
    const Context context(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!context) throw std::bad_alloc();
    checkEncoding(spng_set_png_file(context.get(), file));
    checkEncoding(spng_set_option(context.get(), SPNG_IMG_COMPRESSION_LEVEL, kPngCompressionLevel));
    checkEncoding(spng_set_option(context.get(), SPNG_FILTER_CHOICE, kPngRowFilters));
    spng_ihdr header{uint32_t(width), uint32_t(height), uint8_t(bitsPerChannel),
                     SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 0, 0, SPNG_INTERLACE_NONE};
    checkEncoding(spng_set_ihdr(context.get(), &header));
    errno = 0;
    checkEncoding(
        spng_encode_image(context.get(), nullptr, 0, SPNG_FMT_PNG, SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE));
    if (bitsPerChannel == 16) {
        encodeRows<uint16_t>(context.get(), pixels);
    } else {
        encodeRows<uint8_t>(context.get(), pixels);
    }
}

}  // namespace host
