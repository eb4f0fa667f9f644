#include "OutputFiles.h"

#include <filesystem>
#include <unistd.h>

#include "HostError.h"
#include "Render/ImageFiles.h"

namespace cli {
namespace fs = std::filesystem;

OutputFiles::OutputFiles(const std::string& pattern, long firstFrame) : pattern_(pattern), patternText_(pattern) {
    const fs::path first(pattern_.name(firstFrame));
    const fs::path folder = first.has_parent_path() ? first.parent_path() : fs::path(".");
    std::error_code ec;
    // The folders to make, outermost first, so that they can be taken away again innermost first.
    std::vector<fs::path> missing;
    for (fs::path f = folder; !f.empty() && !fs::exists(f, ec); f = f.parent_path()) {
        missing.insert(missing.begin(), f);
        if (f == f.parent_path()) break;
    }
    for (const fs::path& f : missing) {
        if (!fs::create_directory(f, ec)) {
            throw host::HostError("cannot write into '" + folder.string() + "': " + ec.message());
        }
        madeFolders_.push_back(f.string());
    }
    if (!fs::is_directory(folder, ec) || ::access(folder.c_str(), W_OK) != 0) {
        throw host::HostError("cannot write into '" + folder.string() + "': not a writable folder");
    }
}

OutputFiles::~OutputFiles() {
    if (committed_) return;
    std::error_code ignored;
    for (const Staged& file : written_) fs::remove(file.temporary, ignored);
    for (auto folder = madeFolders_.rbegin(); folder != madeFolders_.rend(); ++folder) fs::remove(*folder, ignored);
}

void OutputFiles::write(const host::Image& image, long frame, int pngDepth) {
    const fs::path final(pattern_.name(frame));
    const fs::path temporary =
        final.parent_path() / ("." + final.filename().string() + ".rendering-" + std::to_string(::getpid()));
    host::writePng(image, temporary.string(), pngDepth);
    written_.push_back({temporary.string(), final.string()});
}

void OutputFiles::commit() {
    std::error_code ec;
    for (const Staged& file : written_) {
        fs::rename(file.temporary, file.final, ec);
        if (ec) throw host::HostError("cannot write '" + file.final + "': " + ec.message());
    }
    committed_ = true;
}

std::string OutputFiles::described() const {
    if (written_.empty()) return patternText_;
    if (written_.size() == 1) return written_.front().final;
    return written_.front().final + " ... " + written_.back().final;
}

}  // namespace cli
