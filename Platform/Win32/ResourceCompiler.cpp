// qv_rc: compiles a resource script into the resource blob that a module carries.
//
//   qv_rc SCRIPT OUTPUT [-I DIR]...
//
// Script lines:   LANGUAGE <id>          language of the resources that follow (default 1033)
//                 <name> <type> "<file>" a resource: name and type are numbers or words, the file's bytes its data
// Blank lines and lines starting with // are ignored. Relative files are looked up beside the script, then in
// each -I folder.
#include "ResourceDirectory.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iomanip>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Type and name stay as written in the script until BlobWriter turns them into ids or string
// offsets.
struct Resource {
    std::string type, name;
    uint32_t language;
    std::vector<unsigned char> data;
};

// Every error ends the program with status 1 after one message on standard error.
[[noreturn]] void fail(const std::string& message) {
    std::cerr << "qv_rc: " << message << "\n";
    std::exit(1);
}

// A script path without a folder, such as "fx.rc", resolves its files from ".".
std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::vector<unsigned char> readFile(const std::string& file, const std::vector<std::string>& folders) {
    std::vector<std::string> candidates;
    // An absolute file is tried as given first, then under each folder in order, and the first
    // file that opens wins.
    if (!file.empty() && file[0] == '/') candidates.push_back(file);
    for (const std::string& folder : folders) candidates.push_back(folder + "/" + file);
    for (const std::string& candidate : candidates) {
        std::ifstream in(candidate, std::ios::binary);
        if (in) return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    fail("cannot read resource file \"" + file + "\"");
}

bool isNumber(const std::string& word) {
    return !word.empty() && std::all_of(word.begin(), word.end(), [](unsigned char c) { return std::isdigit(c); });
}

std::vector<Resource> parse(const std::string& script, const std::vector<std::string>& folders) {
    std::ifstream in(script);
    if (!in) fail("cannot read script \"" + script + "\"");
    std::vector<Resource> resources;
    uint32_t language = 1033;
    std::string line;
    for (int lineNumber = 1; std::getline(in, line); ++lineNumber) {
        std::istringstream words(line);
        std::string first;
        // A line with no words, or whose first word starts with //, is skipped.
        if (!(words >> first) || first.rfind("//", 0) == 0) continue;
        if (first == "LANGUAGE") {
            std::string id;
            if (!(words >> id) || !isNumber(id)) fail(script + ":" + std::to_string(lineNumber) + ": LANGUAGE needs a number");
            // The language applies to every resource that follows, until the next LANGUAGE line.
            language = static_cast<uint32_t>(std::stoul(id));
            continue;
        }
        // The first word of a resource line is its name, and the type follows.
        Resource resource{"", first, language, {}};
        std::string file;
        // std::quoted reads a double-quoted file name that may hold spaces, and reads a bare word
        // as it stands.
        if (!(words >> resource.type >> std::quoted(file))) {
            fail(script + ":" + std::to_string(lineNumber) + ": expected <name> <type> \"<file>\"");
        }
        resource.data = readFile(file, folders);
        resources.push_back(std::move(resource));
    }
    return resources;
}

class BlobWriter {
public:
    explicit BlobWriter(const std::vector<Resource>& resources) {
        // The header and the entry table are laid out zeroed first, so key strings and data
        // appended later land after the table.
        const size_t entriesEnd = sizeof(qvrsrc::Header) + resources.size() * sizeof(qvrsrc::Entry);
        blob.resize(entriesEnd);
        put(0, qvrsrc::Header{qvrsrc::kMagic, static_cast<uint32_t>(resources.size())});
        for (size_t i = 0; i < resources.size(); ++i) {
            const Resource& r = resources[i];
            qvrsrc::Entry entry{key(r.type), key(r.name), r.language, 0, static_cast<uint32_t>(r.data.size())};
            // The type string, then the name string, then the data are appended in that order,
            // each padded to 4 bytes.
            entry.offset = append(r.data.data(), r.data.size());
            put(sizeof(qvrsrc::Header) + i * sizeof(qvrsrc::Entry), entry);
        }
    }
    const std::vector<unsigned char>& bytes() const { return blob; }

private:
    uint32_t key(const std::string& word) {
        if (isNumber(word)) {
            const unsigned long id = std::stoul(word);
            // Ids must fit in 16 bits, which leaves the high bit free to mark string keys.
            if (id > 0xFFFF) fail("resource id " + word + " is larger than 65535");
            return static_cast<uint32_t>(id);
        }
        std::string upper = word;
        // Strings are stored upper-case, and the lookup upper-cases the request before comparing.
        std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
        // A string key is the string's offset with the high bit set: a string at offset 48 gives
        // 0x80000030.
        return qvrsrc::kStringKey | append(upper.c_str(), upper.size() + 1);
    }
    uint32_t append(const void* data, size_t size) {
        const uint32_t offset = static_cast<uint32_t>(blob.size());
        const auto* bytes = static_cast<const unsigned char*>(data);
        blob.insert(blob.end(), bytes, bytes + size);
        // Pads with zeros to a multiple of 4, so a 6-byte append grows the blob by 8.
        blob.resize((blob.size() + 3) & ~size_t(3), 0);
        return offset;
    }
    template <typename T>
    void put(size_t offset, const T& value) {
        std::memcpy(blob.data() + offset, &value, sizeof(T));
    }
    std::vector<unsigned char> blob;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) fail("usage: qv_rc SCRIPT OUTPUT [-I DIR]...");
    const std::string script = argv[1];
    std::vector<std::string> folders{folderOf(script)};
    // Extra folders come as "-I DIR" pairs after OUTPUT and are searched after the script's own
    // folder.
    for (int i = 3; i + 1 < argc; i += 2) {
        if (std::string(argv[i]) != "-I") fail(std::string("unexpected argument ") + argv[i]);
        folders.push_back(argv[i + 1]);
    }
    const BlobWriter writer(parse(script, folders));
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(writer.bytes().data()), static_cast<std::streamsize>(writer.bytes().size()));
    // Checked after the write, so a failed open and a failed write end in the same message.
    if (!out) fail(std::string("cannot write ") + argv[2]);
    return 0;
}
