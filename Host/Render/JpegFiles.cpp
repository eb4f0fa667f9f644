// JPEG through libjpeg-turbo. The library reports a failure by jumping out of its own calls, so each step that can
// fail runs in a function of its own that holds nothing to clean up; the decompressor itself is released by its
// owner. A warning about damaged data is a failure too: a damaged file is refused rather than half decoded.
#include <array>
#include <csetjmp>
#include <cstdio>  // before jpeglib.h, which uses FILE
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

#include "HostError.h"
#include "PictureDecoders.h"
#include "PictureLimits.h"

namespace host {
namespace {

// A progressive JPEG is read scan by scan, and each scan walks every block of the picture however few bytes it
// holds (at 8K, 10 to 40 ms a scan here, by its kind), so that a small file of thousands of scans would take tens of
// seconds. Encoders write about 10 scans, and scripts for jpegtran rarely more than a few dozen; a file of more than
// this many is refused after about half a second at 8K (a second on a busy machine, for the costliest scans).
constexpr int kMostScans = 32;

struct Errors {
    jpeg_error_mgr manager;  // first, so that the library's pointer to it is a pointer to the whole
    std::jmp_buf failed;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void fail(j_common_ptr info) {
    Errors* errors = reinterpret_cast<Errors*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->failed, 1);
}

void warn(j_common_ptr info, int level) {
    if (level < 0) fail(info);  // damaged data; trace messages (level >= 0) are not shown
}

// The library asks after every row of blocks it reads.
void refuseTooManyScans(j_common_ptr info) {
    if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number <= kMostScans) return;
    Errors* errors = reinterpret_cast<Errors*>(info->err);
    std::snprintf(errors->message, sizeof errors->message, "more than %d scans, the most this host reads", kMostScans);
    std::longjmp(errors->failed, 1);
}

// The library's input: the picture's bytes, a buffer at a time.
struct Input {
    jpeg_source_mgr manager;  // first, so that the library's pointer to it is a pointer to the whole
    PictureSource* source;
    std::array<JOCTET, 16384> buffer;
};

boolean fillBuffer(j_decompress_ptr info) {
    Input* input = reinterpret_cast<Input*>(info->src);
    const size_t read = input->source->read(input->buffer.data(), input->buffer.size());
    if (read == 0) ERREXIT(info, JERR_INPUT_EOF);  // the file ends before the picture does
    input->manager.next_input_byte = input->buffer.data();
    input->manager.bytes_in_buffer = read;
    return TRUE;
}

void skipBytes(j_decompress_ptr info, long count) {
    if (count <= 0) return;
    jpeg_source_mgr* input = info->src;
    while (size_t(count) > input->bytes_in_buffer) {
        count -= long(input->bytes_in_buffer);
        fillBuffer(info);
    }
    input->next_input_byte += count;
    input->bytes_in_buffer -= size_t(count);
}

void noAction(j_decompress_ptr) {}

class Decompressor {
public:
    // Throws HostError when the library cannot even begin (then it holds nothing).
    explicit Decompressor(PictureSource& source) {
        info_.err = jpeg_std_error(&errors_.manager);
        errors_.manager.error_exit = fail;
        errors_.manager.emit_message = warn;
        if (!create()) throw HostError(reason());
        input_.manager.init_source = noAction;
        input_.manager.fill_input_buffer = fillBuffer;
        input_.manager.skip_input_data = skipBytes;
        input_.manager.resync_to_restart = jpeg_resync_to_restart;
        input_.manager.term_source = noAction;
        input_.source = &source;
        info_.src = &input_.manager;
        progress_.progress_monitor = refuseTooManyScans;
        info_.progress = &progress_;
    }
    ~Decompressor() { jpeg_destroy_decompress(&info_); }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;

    std::string reason() const { return "a damaged or unsupported JPEG (" + std::string(errors_.message) + ")"; }

    // Each step: false when the library failed.
    bool readHeader() {
        if (setjmp(errors_.failed)) return false;
        jpeg_read_header(&info_, TRUE);
        return true;
    }

    // Reads a file of several scans to its end; a single-scan file is read as its rows are.
    bool start() {
        if (setjmp(errors_.failed)) return false;
        info_.out_color_space = JCS_EXT_RGBA;
        jpeg_start_decompress(&info_);
        return true;
    }

    // Every row into `image`, which has the header's size.
    bool readRows(Image* image) {
        if (setjmp(errors_.failed)) return false;
        JSAMPARRAY row = (*info_.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info_), JPOOL_IMAGE,
                                                  info_.output_width * 4, 1);
        while (info_.output_scanline < info_.output_height) {
            float* out = image->pixel(0, int(info_.output_scanline));
            jpeg_read_scanlines(&info_, row, 1);
            for (JDIMENSION i = 0; i < info_.output_width * 4; ++i) out[i] = float(row[0][i]) / 255.0f;
        }
        jpeg_finish_decompress(&info_);
        return true;
    }

    const jpeg_decompress_struct& info() const { return info_; }

private:
    bool create() {
        if (setjmp(errors_.failed)) return false;
        jpeg_create_decompress(&info_);
        return true;
    }

    jpeg_decompress_struct info_{};
    Errors errors_{};
    Input input_{};
    jpeg_progress_mgr progress_{};
};

}  // namespace

Image decodeJpeg(PictureSource& source) {
    Decompressor jpeg(source);
    if (!jpeg.readHeader()) throw HostError(jpeg.reason());
    const int64_t width = jpeg.info().image_width, height = jpeg.info().image_height;
    if (!pictureSizeAccepted(width, height)) throw HostError(tooLargeReason(width, height));
    if (!jpeg.start()) throw HostError(jpeg.reason());
    Image image{int(width), int(height)};
    if (!jpeg.readRows(&image)) throw HostError(jpeg.reason());
    return image;
}

}  // namespace host
