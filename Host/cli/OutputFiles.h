// The files a render writes: its frames, named from the output pattern, all in one folder. Every final name is
// checked before anything renders: one that exists must be a regular file, which the render replaces (keeping its
// permission bits); a folder, a symbolic link, a FIFO, a socket or a device is refused. Each frame is staged in a
// hidden file beside its final name, from any thread; only commit() puts them in place, all of them or none: a
// failed commit puts back what was there, and a render that ends without committing (failed or interrupted)
// removes every file and folder it made.
#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "FramePattern.h"
#include "InterruptCleanup.h"
#include "OutputFolder.h"
#include "Render/PixelRows.h"
#include "RunFiles.h"

namespace cli {

// Why a render does not replace what `name` names in the open folder ("it is a FIFO; only a regular file is
// replaced", or the system's reason it cannot be looked at), or "" when it may: a regular file, or nothing yet. Only
// looks.
std::string refusalToReplace(int folderFd, const std::string& name);

class OutputFiles : public Interruptible {
public:
    // The frames `firstFrame` to `firstFrame + frameCount - 1`. Makes their folder when it is missing, removes what
    // renders killed outright left there, and checks every final name; throws HostError naming the file or folder
    // when it cannot be written.
    OutputFiles(const std::string& pattern, long firstFrame, long frameCount);
    ~OutputFiles();  // without commit(): removes what this render made
    OutputFiles(const OutputFiles&) = delete;
    OutputFiles& operator=(const OutputFiles&) = delete;

    // Encodes the frame at `index` (0 for the first) into its hidden file; safe to call from several threads, once
    // per index. Throws HostError naming the frame's file when it cannot.
    void stage(long index, const host::PixelRows& pixels, int pngDepth);
    // Puts every staged frame in place, in order, once all are staged; throws HostError naming the file that could
    // not be, with every earlier file put back as it was.
    void commit();
    std::string described() const;  // the file, or the first and last names

    void removeWhatWasMade() noexcept override;

private:
    std::string finalName(long index) const;
    std::string baseName(long index) const;
    void checkFinalNames() const;
    void putBack(const std::vector<long>& placed, const std::vector<bool>& movedAside);

    FramePattern pattern_;
    long firstFrame_;
    long frameCount_;
    OutputFolder folder_;
    std::optional<RunFiles> run_;  // from once the final names are known to be writable
    std::mutex mutex_;
    enum class Stage { None, Writing, Staged };
    std::vector<Stage> staged_;
    std::atomic<long> stagedEnd_{0};  // no staged file has an index at or past this
    bool committed_ = false;
};

}  // namespace cli
