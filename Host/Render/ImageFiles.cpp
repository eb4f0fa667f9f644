/*
 * Reads a picture file by comparing its first bytes with the PNG and JPEG signatures and passing
 * the open source to the matching decoder; any other file is refused. A HostError from opening or
 * decoding is thrown again with the quoted path in front. A read failure recorded by the source
 * takes the place of the decoder's message.
 */
#include "ImageFiles.h"

#include <algorithm>
#include <array>
#include <span>

#include "HostError.h"
#include "PictureDecoders.h"
#include "PictureLimits.h"
#include "PictureSource.h"
#include "ShownText.h"

namespace host {
namespace {

enum class Kind { Png, Jpeg, Other };

Kind kindOf(std::span<const unsigned char> start) {
    static constexpr std::array<unsigned char, 8> kPngSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (start.size() >= kPngSignature.size() && std::equal(kPngSignature.begin(), kPngSignature.end(), start.begin())) {
        return Kind::Png;
    }
    if (start.size() >= 3 && start[0] == 0xFF && start[1] == 0xD8 && start[2] == 0xFF) return Kind::Jpeg;
    return Kind::Other;
}

Image decode(PictureSource& source) {
    try {
        switch (kindOf(source.start(8))) {
            case Kind::Png:
                return decodePng(source);
            case Kind::Jpeg:
                return decodeJpeg(source);
            default:
                throw HostError("not a picture this host can decode (it reads PNG and JPEG files)");
        }
    } catch (const HostError&) {
        // A decoder may fail only because reading stopped short; the source's own failure then
        // replaces the decoder's reason.
        if (!source.failure().empty()) throw HostError(source.failure());  // the file, not the picture, failed
        throw;
    }
}

}  // namespace

// e.g. 20000 and 10000 give "it is 20000 x 10000 pixels; this host takes pictures of " followed by
// the limits text.
std::string tooLargeReason(int64_t width, int64_t height) {
    return "it is " + std::to_string(width) + " x " + std::to_string(height) + " pixels; this host takes pictures of " +
           pictureLimitsText();
}

Image readImage(const std::string& path) {
    try {
        PictureSource source(path);
        return decode(source);
    } catch (const HostError& e) {
        throw HostError("cannot read the input " + host::quoted(path) + ": " + e.what());
    }
}

}  // namespace host
