// The host's picture files: PNG of every kind and JPEG read (from files, pipes and FIFOs), PNG written at 8 and 16
// bits, damaged files, JPEGs of too many scans and pictures larger than the host takes refused (the latter from their
// headers, in a child process whose memory is capped, so that a decoder that tried anyway could not take the
// machine). Run under the sanitizers too: the decoders' failure paths are where a leak would hide.
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <jpeglib.h>

#include "HostError.h"
#include "PictureFixtures.h"
#include "Render/ImageFiles.h"
#include "Render/PictureLimits.h"
#include "Render/TestCard.h"
#include "TestSupport.h"

namespace {
namespace fs = std::filesystem;
using qvtest::Bytes;
using qvtest::pngOf;
using qvtest::withBadChecksum;
using qvtest::withLastByteChanged;
using qvtest::writeBytes;
using qvtest::writePngFile;

// How a test JPEG is written: its colours or its red samples alone as grey; its coefficients in one sequential scan,
// in the library's usual progressive scans (10 in colour, 6 in grey), or (when `scans` is not 0, in grey only) in
// that many progressive scans: the DC coefficients, then the AC ones in bands.
struct JpegForm {
    bool grey = false;
    bool progressive = false;
    int scans = 0;
};

// The scans of a grey picture's progressive JPEG: its DC coefficients, then its AC ones one at a time, the last scan
// taking all that are left.
std::vector<jpeg_scan_info> greyScanScript(int scans) {
    if (scans == 0) return {};
    std::vector<jpeg_scan_info> script(size_t(scans), jpeg_scan_info{1, {0}, 0, 0, 0, 0});
    for (int i = 1; i < scans; ++i) script[size_t(i)].Ss = script[size_t(i)].Se = i;
    script.back().Se = 63;
    return script;
}

// A JPEG of the picture at full quality without subsampling.
Bytes jpegOf(const host::Image& picture, JpegForm form = {}) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* memory = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &memory, &size);
    info.image_width = JDIMENSION(picture.width);
    info.image_height = JDIMENSION(picture.height);
    info.input_components = form.grey ? 1 : 3;
    info.in_color_space = form.grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    for (int c = 0; c < info.num_components; ++c) info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    if (form.progressive) jpeg_simple_progression(&info);
    const std::vector<jpeg_scan_info> script = greyScanScript(form.scans);
    if (form.scans != 0) {
        info.scan_info = script.data();
        info.num_scans = form.scans;
    }
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(size_t(picture.width) * size_t(info.input_components));
    while (info.next_scanline < info.image_height) {
        for (int x = 0; x < picture.width; ++x) {
            for (int c = 0; c < info.input_components; ++c) {
                row[size_t(x * info.input_components + c)] =
                    JSAMPLE(std::lround(picture.pixel(x, int(info.next_scanline))[c] * 255.0f));
            }
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    Bytes bytes(memory, memory + size);
    jpeg_destroy_compress(&info);
    std::free(memory);
    return bytes;
}

// The picture readImage reads from a pipe (through /dev/fd) or, when `fifo` is given, from a FIFO made there, while
// another process writes `bytes` into it.
host::Image readFromAnotherProcess(const Bytes& bytes, const fs::path& fifo = {}) {
    int ends[2] = {-1, -1};
    if (fifo.empty() ? pipe(ends) != 0 : mkfifo(fifo.c_str(), 0600) != 0) throw std::runtime_error("no pipe or FIFO");
    const pid_t writer = fork();
    if (writer == 0) {
        const int out = fifo.empty() ? ends[1] : open(fifo.c_str(), O_WRONLY);
        for (size_t at = 0; at < bytes.size();) {
            const ssize_t written = write(out, bytes.data() + at, bytes.size() - at);
            if (written <= 0) _exit(1);
            at += size_t(written);
        }
        _exit(0);
    }
    if (fifo.empty()) close(ends[1]);  // only the writer holds the writing end, so that the reader sees the end
    host::Image image;
    std::exception_ptr failure;
    try {
        image = host::readImage(fifo.empty() ? "/dev/fd/" + std::to_string(ends[0]) : fifo.string());
    } catch (...) {
        failure = std::current_exception();
    }
    if (fifo.empty()) close(ends[0]);
    kill(writer, SIGKILL);  // a writer that the reader left waiting
    waitpid(writer, nullptr, 0);
    if (failure) std::rethrow_exception(failure);
    return image;
}

// The message readImage throws, or "" when it reads the file.
std::string refusal(const fs::path& file) {
    try {
        host::readImage(file.string());
        return "";
    } catch (const host::HostError& e) {
        return e.what();
    }
}

class PictureFiles : public ::testing::Test {
protected:
    qvtest::TempDir dir;
    fs::path at(const std::string& name) const { return dir.path() / name; }
};

TEST_F(PictureFiles, PngRoundTripsAtBothDepths) {
    const host::Image card = host::makeTestCard(37, 21);
    for (int depth : {8, 16}) {
        const fs::path file = at("card" + std::to_string(depth) + ".png");
        writePngFile(card, depth, file);
        const std::string bytes = qvtest::readText(file);
        ASSERT_GT(bytes.size(), 25u);
        EXPECT_EQ(uint8_t(bytes[24]), depth);  // the header's bit depth
        const host::Image back = host::readImage(file.string());
        ASSERT_EQ(back.width, 37);
        ASSERT_EQ(back.height, 21);
        const float step = depth == 16 ? 1.0f / 65535 : 1.0f / 255;
        for (size_t i = 0; i < card.rgba.size(); ++i) ASSERT_NEAR(back.rgba[i], card.rgba[i], step / 2 + 1e-6f);
    }
}

// Samples as the file holds them (16-bit ones big-endian), in each colour type, become straight RGBA.
TEST_F(PictureFiles, PngSamplesOfEveryKindBecomeRgba) {
    auto deep = [](uint16_t v) { return float(v) / 65535.0f; };
    auto eight = [](uint8_t v) { return float(v) / 255.0f; };
    struct Case {
        const char* name;
        Bytes png;
        std::vector<float> rgba;
    };
    const Case cases[] = {
        {"RGBA, 16 bits", pngOf(2, 1, 16, 6, {0, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xFF, 0xFF, 0, 0, 0, 1, 0x80, 0, 0, 0}),
         {deep(0x1234), deep(0x5678), deep(0x9ABC), 1, 0, deep(1), deep(0x8000), 0}},
        {"grey, 8 bits", pngOf(2, 1, 8, 0, {0, 0, 255}), {0, 0, 0, 1, 1, 1, 1, 1}},
        {"grey and alpha, 8 bits", pngOf(1, 1, 8, 4, {0, 128, 64}), {eight(128), eight(128), eight(128), eight(64)}},
        {"grey, 16 bits", pngOf(1, 1, 16, 0, {0, 0x80, 0x01}), {deep(0x8001), deep(0x8001), deep(0x8001), 1}},
        {"palette with transparency", pngOf(2, 1, 8, 3, {0, 0, 1}, {{"PLTE", {10, 20, 30, 200, 150, 100}}, {"tRNS", {0}}}),
         {eight(10), eight(20), eight(30), 0, eight(200), eight(150), eight(100), 1}},
    };
    for (const Case& c : cases) {
        writeBytes(at("sample.png"), c.png);
        const host::Image image = host::readImage(at("sample.png").string());
        EXPECT_EQ(image.rgba, c.rgba) << c.name;
    }
}

TEST_F(PictureFiles, JpegIsRead) {
    host::Image quadrants(16, 16);
    const float colours[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.5f, 0.5f, 0.5f}};
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const float* colour = colours[(y / 8) * 2 + x / 8];
            std::copy(colour, colour + 3, quadrants.pixel(x, y));
            quadrants.pixel(x, y)[3] = 1;
        }
    }
    // Sequential and progressive, in colour and in grey; progressive also in the most scans the host reads.
    const JpegForm forms[] = {{}, {.grey = true}, {.progressive = true}, {.grey = true, .progressive = true},
                              {.grey = true, .scans = 32}};
    for (const JpegForm& form : forms) {
        SCOPED_TRACE("grey " + std::to_string(form.grey) + ", progressive " + std::to_string(form.progressive) +
                     ", scans " + std::to_string(form.scans));
        writeBytes(at("q.jpg"), jpegOf(quadrants, form));
        const host::Image image = host::readImage(at("q.jpg").string());
        ASSERT_EQ(image.width, 16);
        ASSERT_EQ(image.height, 16);
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                for (int c = 0; c < 4; ++c) {
                    const float expected = c == 3 ? 1.0f : quadrants.pixel(x, y)[form.grey ? 0 : c];
                    ASSERT_NEAR(image.pixel(x, y)[c], expected, 3.0f / 255) << x << "," << y;
                }
            }
        }
    }
}

// Each scan of a progressive JPEG walks every block of the picture: a small file of thousands of scans would take
// tens of seconds to decode. One scan more than the host reads is refused.
TEST_F(PictureFiles, JpegOfMoreScansThanTheHostReadsIsRefused) {
    writeBytes(at("scans.jpg"), jpegOf(host::makeTestCard(64, 48), {.grey = true, .scans = 33}));
    EXPECT_EQ(refusal(at("scans.jpg")), "cannot read the input '" + at("scans.jpg").string() +
                                            "': a damaged or unsupported JPEG (more than 32 scans, the most this "
                                            "host reads)");
}

TEST_F(PictureFiles, DamagedFilesAreRefused) {
    const Bytes png = pngOf(4, 4, 8, 0, Bytes(4 * 5, 0));
    const Bytes palette = pngOf(2, 1, 8, 3, {0, 0, 1}, {{"PLTE", {10, 20, 30, 200, 150, 100}}});
    const Bytes jpeg = jpegOf(host::makeTestCard(32, 32));
    const std::pair<Bytes, std::string> cases[] = {
        // Every critical chunk's checksum, and the compressed pixels' own.
        {withBadChecksum(png, "IHDR"), "a damaged PNG (invalid chunk checksum)"},
        {withBadChecksum(palette, "PLTE"), "a damaged PNG (invalid chunk checksum)"},
        {withBadChecksum(png, "IDAT"), "a damaged PNG (invalid chunk checksum)"},
        {withBadChecksum(png, "IEND"), "a damaged PNG (invalid chunk checksum)"},
        {withLastByteChanged(png, "IDAT"), "a damaged PNG (IDAT stream error)"},
        {Bytes(png.begin(), png.begin() + 40), "a damaged PNG"},
        {Bytes(jpeg.begin(), jpeg.begin() + jpeg.size() / 2), "a damaged or unsupported JPEG"},
        {Bytes{0xFF, 0xD8, 0xFF, 0x00, 0x01}, "a damaged or unsupported JPEG"},
        {Bytes{'t', 'e', 'x', 't'}, "not a picture this host can decode (it reads PNG and JPEG files)"},
    };
    for (const auto& [bytes, reason] : cases) {
        SCOPED_TRACE(reason + ", " + std::to_string(bytes.size()) + " bytes");
        writeBytes(at("damaged"), bytes);
        const std::string message = refusal(at("damaged"));
        EXPECT_EQ(message.rfind("cannot read the input '" + at("damaged").string() + "': " + reason, 0), 0u) << message;
    }
}

// A damaged ancillary chunk (its checksum or its contents) is skipped: the picture reads as without it.
TEST_F(PictureFiles, DamagedAncillaryChunksAreSkipped) {
    const std::vector<std::pair<const char*, Bytes>> palette{{"PLTE", {10, 20, 30, 200, 150, 100}}};
    auto withChunk = [&](const char* type, const Bytes& data) {
        std::vector<std::pair<const char*, Bytes>> chunks = palette;
        chunks.emplace_back(type, data);
        return pngOf(2, 1, 8, 3, {0, 0, 1}, chunks);
    };
    const Bytes opaque = pngOf(2, 1, 8, 3, {0, 0, 1}, palette);
    const std::pair<Bytes, std::string> cases[] = {
        {withBadChecksum(withChunk("tRNS", {0}), "tRNS"), "transparency, its checksum"},
        {withChunk("tRNS", {0, 0, 0}), "transparency for more colours than the palette has"},
        {withBadChecksum(withChunk("tEXt", {'T', 'i', 't', 'l', 'e', 0, 'x'}), "tEXt"), "text, its checksum"},
        {withChunk("tEXt", {'n', 'o', ' ', 'k', 'e', 'y'}), "text without a keyword"},
    };
    writeBytes(at("opaque.png"), opaque);
    const host::Image expected = host::readImage(at("opaque.png").string());
    ASSERT_EQ(expected.pixel(0, 0)[3], 1.0f);
    for (const auto& [bytes, damage] : cases) {
        writeBytes(at("damaged.png"), bytes);
        EXPECT_EQ(host::readImage(at("damaged.png").string()).rgba, expected.rgba) << damage;
    }
}

// A pipe or a FIFO cannot rewind: the bytes that told the picture's kind are given to its decoder again.
TEST_F(PictureFiles, PicturesAreReadFromPipesAndFifos) {
    const host::Image card = host::makeTestCard(400, 300);
    writePngFile(card, 16, at("card.png"));
    const std::string png = qvtest::readText(at("card.png"));
    const Bytes pictures[] = {Bytes(png.begin(), png.end()), jpegOf(card, {.progressive = true})};
    for (const Bytes& bytes : pictures) {
        ASSERT_GT(bytes.size(), size_t(65536));  // more than a pipe holds: read while it is written
        writeBytes(at("file"), bytes);
        const host::Image expected = host::readImage(at("file").string());
        EXPECT_EQ(readFromAnotherProcess(bytes).rgba, expected.rgba);
        EXPECT_EQ(readFromAnotherProcess(bytes, at("fifo")).rgba, expected.rgba);
        fs::remove(at("fifo"));
    }
}

TEST_F(PictureFiles, AFolderIsSaidToBeOne) {
    EXPECT_EQ(refusal(dir.path()), "cannot read the input '" + dir.path().string() + "': it is a folder");
}

// How a refusal gives the size a file declares.
std::string sizeWords(uint32_t width, uint32_t height) {
    return "it is " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

TEST_F(PictureFiles, PicturesLargerThanTheHostTakesAreRefusedFromTheirHeaders) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a sanitizer's own memory needs more address space than the cap leaves";
#endif
    Bytes jpeg = jpegOf(host::makeTestCard(16, 8));
    for (size_t i = 0; i + 8 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {  // the frame header: height, then width
            jpeg[i + 5] = 20000 >> 8, jpeg[i + 6] = 20000 & 0xFF, jpeg[i + 7] = 20000 >> 8, jpeg[i + 8] = 20000 & 0xFF;
        }
    }
    constexpr uint32_t kSide = host::kLargestCommandPictureSide;
    constexpr uint32_t kPixels = host::kLargestCommandPicturePixels;
    const std::pair<Bytes, std::string> cases[] = {
        {pngOf(kSide, kSide, 8, 6, Bytes(kSide * 4 + 1, 0)), sizeWords(kSide, kSide)},
        {pngOf(20000, 20000, 8, 0, Bytes(20001, 0)), sizeWords(20000, 20000)},
        {pngOf(kSide, kPixels / kSide + 1, 16, 6, Bytes(kSide * 8 + 1, 0)), sizeWords(kSide, kPixels / kSide + 1)},
        {pngOf(kPixels + 1, 1, 8, 0, Bytes(kPixels + 2, 0)), sizeWords(kPixels + 1, 1)},
        {jpeg, sizeWords(20000, 20000)},
    };
    for (const auto& [bytes, size] : cases) {
        writeBytes(at("large"), bytes);
        const std::string expected = "cannot read the input '" + at("large").string() + "': " + size +
                                     "; this host takes pictures of " + host::pictureLimitsText();
        const pid_t child = fork();
        if (child == 0) {
            const rlimit cap{size_t(512) << 20, size_t(512) << 20};
            setrlimit(RLIMIT_AS, &cap);
            const std::string message = refusal(at("large"));
            std::fprintf(stderr, "%s\n", message.c_str());
            _exit(message == expected ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << expected;
    }
}

// The largest frame the command takes, at 16 bits (where a writer counting its bytes in an int once overflowed).
TEST_F(PictureFiles, TheLargestFrameRoundTripsAtSixteenBits) {
    constexpr int kSide = host::kLargestCommandPictureSide;
    host::Image frame(kSide, host::kLargestCommandPicturePixels / kSide);
    const auto mark = [](int x, int y) { return float((x * 7 + y * 13) % 65536) / 65535.0f; };
    const std::pair<int, int> marks[] = {{0, 0}, {kSide - 1, 0}, {0, frame.height - 1}, {kSide - 1, frame.height - 1},
                                         {kSide / 2 - 1, 1220}, {12345, 2000}};
    for (const auto& [x, y] : marks) std::fill(frame.pixel(x, y), frame.pixel(x, y) + 4, mark(x, y));
    writePngFile(frame, 16, at("largest.png"));
    const host::Image back = host::readImage(at("largest.png").string());
    ASSERT_EQ(back.width, frame.width);
    ASSERT_EQ(back.height, frame.height);
    for (const auto& [x, y] : marks) {
        for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(back.pixel(x, y)[c], mark(x, y)) << x << "," << y;
    }
    EXPECT_EQ(back.pixel(1, 1)[3], 0.0f);
}

}  // namespace
