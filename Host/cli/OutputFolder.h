// The folder a render writes into, made when missing, with the folders above it that are missing too. Renders
// started at once may make the same folders: one that exists by the time this one looks is as good as made.
#pragma once

#include <string>
#include <vector>

namespace cli {

class OutputFolder {
public:
    // Throws HostError naming the folder when it cannot be made or opened; the folders made up to then are removed
    // again. (Whether it can be written into shows as the render's first file is made in it.)
    explicit OutputFolder(const std::string& folder);
    ~OutputFolder();  // closes the folder; what it made stays unless removeMadeFolders() took it away
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;

    int fd() const { return fd_; }
    const std::string& name() const { return name_; }
    // Removes the folders this render made, innermost first, where they are empty. Safe in a signal handler.
    void removeMadeFolders() const noexcept;

private:
    void make();

    std::string name_;
    std::vector<std::string> made_;  // innermost first
    int fd_ = -1;
};

}  // namespace cli
