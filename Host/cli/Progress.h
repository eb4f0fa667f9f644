// How far a render is: on a terminal a line that keeps itself up to date (frames done, frames per second, time
// left), and at the end one summary line in any case. Frames may be done on any thread.
#pragma once

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>

namespace cli {

class Progress {
public:
    Progress(int frames, FILE* out);
    void frameDone();
    // The closing summary: what was rendered, how fast, and where it went.
    void finish(const std::string& what);

private:
    double elapsedSeconds() const;

    int frames_;
    std::mutex mutex_;
    int done_ = 0;
    FILE* out_;
    bool live_;
    std::chrono::steady_clock::time_point start_;
};

}  // namespace cli
