// JPEG through libjpeg-turbo. The library reports a failure by jumping out of its own calls, so each step that can
// fail runs in a function of its own that holds nothing to clean up; the decompressor itself is released by its
// owner. A warning about damaged data is a failure too: a damaged file is refused rather than half decoded.
#include <csetjmp>
#include <cstdio>  // before jpeglib.h, which uses FILE
#include <cstring>

#include <jpeglib.h>

#include "HostError.h"
#include "PictureDecoders.h"
#include "PictureLimits.h"

namespace host {
namespace {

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

class Decompressor {
public:
    explicit Decompressor(std::FILE* file) {
        info.err = jpeg_std_error(&errors.manager);
        errors.manager.error_exit = fail;
        errors.manager.emit_message = warn;
        created = create();
        if (!created || !readHeader(file)) throw HostError(reason());
    }
    ~Decompressor() {
        if (created) jpeg_destroy_decompress(&info);
    }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;

    std::string reason() const { return "a damaged JPEG (" + std::string(errors.message) + ")"; }

    // Each step: false when the library failed.
    bool create() {
        if (setjmp(errors.failed)) return false;
        jpeg_create_decompress(&info);
        return true;
    }

    bool readHeader(std::FILE* file) {
        if (setjmp(errors.failed)) return false;
        jpeg_stdio_src(&info, file);
        jpeg_read_header(&info, TRUE);
        return true;
    }

    // Every row into `image`, which has the header's size.
    bool decode(Image* image) {
        if (setjmp(errors.failed)) return false;
        info.out_color_space = JCS_EXT_RGBA;
        jpeg_start_decompress(&info);
        JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                                  info.output_width * 4, 1);
        while (info.output_scanline < info.output_height) {
            float* out = image->pixel(0, int(info.output_scanline));
            jpeg_read_scanlines(&info, row, 1);
            for (JDIMENSION i = 0; i < info.output_width * 4; ++i) out[i] = float(row[0][i]) / 255.0f;
        }
        jpeg_finish_decompress(&info);
        return true;
    }

    jpeg_decompress_struct info{};

private:
    Errors errors{};
    bool created = false;
};

}  // namespace

Image decodeJpeg(std::FILE* file) {
    Decompressor jpeg(file);
    if (!pictureSizeAccepted(jpeg.info.image_width, jpeg.info.image_height)) {
        throw HostError(tooLargeReason(jpeg.info.image_width, jpeg.info.image_height));
    }
    Image image(int(jpeg.info.image_width), int(jpeg.info.image_height));
    if (!jpeg.decode(&image)) throw HostError(jpeg.reason());
    return image;
}

}  // namespace host
