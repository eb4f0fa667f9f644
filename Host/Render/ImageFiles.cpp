#include "ImageFiles.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <vector>

#include "HostError.h"
#include "PngEncoder.h"

#include <stb/stb_image.h>

namespace host {
namespace {

std::string reason() { return std::strerror(errno); }

}  // namespace

Image readImage(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) throw HostError("cannot read the input '" + path + "': " + reason());
    int width = 0, height = 0, channels = 0;
    const bool deep = stbi_is_16_bit_from_file(file);
    std::fseek(file, 0, SEEK_SET);
    void* decoded = deep ? static_cast<void*>(stbi_load_from_file_16(file, &width, &height, &channels, 4))
                         : static_cast<void*>(stbi_load_from_file(file, &width, &height, &channels, 4));
    std::fclose(file);
    if (!decoded) {
        throw HostError("cannot read the input '" + path + "': not a picture this host can decode (" +
                        stbi_failure_reason() + ")");
    }
    Image image(width, height);
    const size_t values = image.rgba.size();
    for (size_t i = 0; i < values; ++i) {
        image.rgba[i] = deep ? static_cast<const uint16_t*>(decoded)[i] / 65535.0f
                             : static_cast<const uint8_t*>(decoded)[i] / 255.0f;
    }
    stbi_image_free(decoded);
    return image;
}

void writePng(const Image& image, const std::string& path, int bitsPerChannel) {
    const std::vector<uint8_t> bytes = encodePng(image, bitsPerChannel);
    const std::filesystem::path target(path);
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    const std::string temporary = (folder / ("." + target.filename().string() + ".part-" + std::to_string(getpid()))).string();
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) throw HostError("cannot write '" + path + "': " + reason());
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
        const std::string why = reason();
        std::remove(temporary.c_str());
        throw HostError("cannot write '" + path + "': " + why);
    }
}

}  // namespace host
