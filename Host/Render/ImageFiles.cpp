#include "ImageFiles.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>

#include "HostError.h"
#include "PictureDecoders.h"
#include "PictureLimits.h"
#include "ShownText.h"

namespace host {
namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

enum class Kind { Png, Jpeg, Other };

Kind kindOf(std::FILE* file) {
    std::array<unsigned char, 8> start{};
    const size_t read = std::fread(start.data(), 1, start.size(), file);
    std::rewind(file);
    static constexpr std::array<unsigned char, 8> kPngSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (read == start.size() && start == kPngSignature) return Kind::Png;
    if (read >= 3 && start[0] == 0xFF && start[1] == 0xD8 && start[2] == 0xFF) return Kind::Jpeg;
    return Kind::Other;
}

}  // namespace

std::string tooLargeReason(int64_t width, int64_t height) {
    return "it is " + std::to_string(width) + " x " + std::to_string(height) + " pixels; this host takes pictures of " +
           pictureLimitsText();
}

Image readImage(const std::string& path) {
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) throw HostError("cannot read the input " + host::quoted(path) + ": " + std::strerror(errno));
    try {
        switch (kindOf(file.get())) {
            case Kind::Png:
                return decodePng(file.get());
            case Kind::Jpeg:
                return decodeJpeg(file.get());
            default:
                if (std::ferror(file.get())) throw HostError(std::strerror(errno));
                throw HostError("not a picture this host can decode (it reads PNG and JPEG files)");
        }
    } catch (const HostError& e) {
        throw HostError("cannot read the input " + host::quoted(path) + ": " + e.what());
    }
}

}  // namespace host
