/*
 * Maps each face to its font file and, on first use, parses that file with stb_truetype. The bytes
 * and the parsed info are kept in a process-wide cache.
 */
#include "FontFiles.h"

#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "HostError.h"
#include "ShownText.h"

namespace host {
namespace {

// Debian's fonts-dejavu-core, which tools/setup.sh installs.
struct FaceFile {
    FontFace face;
    const char* path;
};
constexpr FaceFile kFaceFiles[] = {
    {FontFace::Default, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
};

struct LoadedFont {
    std::vector<unsigned char> bytes;  // the font reads its tables from these for as long as it lives
    stbtt_fontinfo info{};
};

const char* pathOf(FontFace face) {
    for (const FaceFile& entry : kFaceFiles) {
        if (entry.face == face) return entry.path;
    }
    // Reached only for a face with no entry in kFaceFiles.
    throw HostError("the host has no font file for this face");
}

}  // namespace

const stbtt_fontinfo& fontOf(FontFace face) {
    static std::mutex mutex;
    static std::map<FontFace, LoadedFont> loaded;
    // The lock is held for the whole load, so concurrent first calls for one face read the file
    // only once.
    std::lock_guard<std::mutex> lock(mutex);
    if (const auto found = loaded.find(face); found != loaded.end()) return found->second.info;

    const std::string path = pathOf(face);
    std::ifstream file(path, std::ios::binary);
    LoadedFont font{{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()}, {}};
    if (!file.is_open() || font.bytes.empty()) {
        throw HostError("cannot read the font " + host::quoted(path) +
                        " (Debian's fonts-dejavu-core; tools/setup.sh installs it)");
    }
    const int offset = stbtt_GetFontOffsetForIndex(font.bytes.data(), 0);
    // Stored before parsing because the font info points into the bytes, which must be the ones
    // the map keeps. Map nodes do not move, so the returned reference stays valid.
    LoadedFont& kept = loaded.emplace(face, std::move(font)).first->second;
    if (offset < 0 || !stbtt_InitFont(&kept.info, kept.bytes.data(), offset)) {
        // Dropping the entry makes a later call read the file again and throw again, instead of
        // returning an unparsed font.
        loaded.erase(face);
        throw HostError("cannot read the font " + host::quoted(path) + ": not a TrueType font");
    }
    return kept.info;
}

}  // namespace host
