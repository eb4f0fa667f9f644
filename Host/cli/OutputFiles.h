// The files a command writes: one or more outputs (a picture, or a numbered sequence of frames), each in its
// folder, put in place as one set. Every final name is checked before anything renders: one that exists must be a
// regular file, which is replaced (keeping its owner, group and permission bits); a folder, a symbolic link, a
// FIFO, a socket or a device is refused. Each file is staged in a hidden file beside its final name, from any
// thread, and is on disk before it takes its name; only commit() puts them in place, all of them or none, one
// command's commit into a folder at a time. At every instant each final name holds its earlier file or its new one,
// however the process ends. A command that ends without committing (failed or interrupted) removes every file and
// folder it made.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "FilePlacement.h"
#include "FramePattern.h"
#include "InterruptCleanup.h"
#include "OutputFolder.h"
#include "Render/PixelRows.h"
#include "RunFiles.h"

namespace cli {

// One output: the frames `firstFrame` to `firstFrame + frameCount - 1` of a file name pattern (a plain name for a
// single picture).
struct OutputSequence {
    std::string pattern;
    long firstFrame = 0;
    long frameCount = 1;
};

class OutputFiles : public Interruptible {
public:
    // The files of every output, indexed one after another from 0 in the order given. Makes their folders when
    // missing, removes what commands killed outright left there, and checks every final name; throws HostError
    // naming the file or folder when it cannot be written. From then on, what it makes is what an interrupt removes
    // (InterruptCleanup).
    explicit OutputFiles(const std::vector<OutputSequence>& outputs);
    ~OutputFiles();  // without commit(): removes what this command made
    OutputFiles(const OutputFiles&) = delete;
    OutputFiles& operator=(const OutputFiles&) = delete;

    // Encodes the file at `index` into its hidden file and flushes it to disk; safe to call from several threads,
    // once per index. Throws HostError naming the file when it cannot.
    void stage(long index, const host::PixelRows& pixels, int pngDepth);
    // Puts every staged file in place, once all are staged: waits until no other command commits into the same
    // folders, checks every name again, puts the files in place in order, and flushes to disk the folders and each
    // folder that holds one this command made. Throws HostError naming the file that could not be, with every
    // earlier file put back as it was; or, with every file in place and nothing of its own left, naming a folder
    // that could not be flushed. An interrupt meanwhile waits for the commit's end (InterruptCleanup).
    void commit();
    // An output's file, or its first and last names.
    std::string described(size_t output = 0) const;

    void removeWhatWasMade() noexcept override;

private:
    struct Folder {
        Folder(const std::string& name, MadeFolders& made) : folder(name, made) {}
        OutputFolder folder;
        std::optional<RunFiles> run;  // from once the final names are known to be writable
        dev_t device = 0;
        ino_t inode = 0;
    };
    struct Output {
        FramePattern pattern;
        long firstFrame;
        long frameCount;
        long firstIndex;  // of its first file among all
        Folder* folder;
    };
    enum class Stage { None, Writing, Staged };
    struct StagedFile {
        Stage stage = Stage::None;
        ino_t inode = 0;
    };

    Folder& folderNamed(const std::string& name);
    void takeLock(Folder& folder);
    void removeLocksAndFolders() noexcept;
    const Output& outputOf(long index) const;
    std::string finalName(long index) const;
    std::string baseName(long index) const;
    void checkFinalNames() const;
    std::vector<Placement> putInPlace();
    std::string flushFolders() const;

    MadeFolders made_;
    std::vector<std::unique_ptr<Folder>> folders_;  // each folder once, in the order they were opened
    std::vector<Folder*> lockOrder_;                // the same, in the order their locks are taken
    std::vector<Output> outputs_;
    long fileCount_ = 0;
    std::mutex mutex_;
    std::vector<StagedFile> staged_;
    std::atomic<long> stagedEnd_{0};  // no staged file has an index at or past this
    bool committed_ = false;
};

}  // namespace cli
