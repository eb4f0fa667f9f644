// The folder a render writes into, made when missing, with the folders above it that are missing too. Renders
// started at once may make the same folders: one that exists by the time this one looks is as good as made.
#pragma once

#include <string>
#include <vector>

namespace cli {

// The folders one command made, in the order it made them, whatever the names it spelt them by: removing them last
// first removes each before the folder it lies in.
class MadeFolders {
public:
    void add(const std::string& folder) { made_.push_back(folder); }
    // The folders that hold the made ones, by the names the made ones were spelt with ("." for one without a
    // folder in its name); a folder may be among them under several names.
    std::vector<std::string> parents() const;
    // Removes them, last made first, where they are empty.
    void removeAll() const noexcept;

private:
    std::vector<std::string> made_;
};

class OutputFolder {
public:
    // Opens the folder, making what is missing of it (noted in `made`). Throws HostError naming the folder when it
    // cannot be made or opened. (Whether it can be written into shows as the render's first file is made in it.)
    OutputFolder(const std::string& folder, MadeFolders& made);
    ~OutputFolder();
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;

    // How often a folder that another command removes meanwhile is made again.
    static constexpr int kAttempts = 8;

    int fd() const { return fd_; }
    const std::string& name() const { return name_; }
    // Makes and opens the folder again: another command removed it (a folder it made too) before this one had a
    // file in it.
    void reopen(MadeFolders& made);

private:
    void open(MadeFolders& made);

    std::string name_;
    int fd_ = -1;
};

}  // namespace cli
