/*
 * Counts finished frames under a mutex so that several renderers can report. It redraws a one-line
 * status with rate and time left only when the stream is a terminal, and finish prints a summary
 * line.
 */
#include "Progress.h"

#include <unistd.h>

namespace cli {

Progress::Progress(int frames, FILE* out)
    : frames_(frames), out_(out), live_(isatty(fileno(out)) != 0), start_(std::chrono::steady_clock::now()) {}

double Progress::elapsedSeconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void Progress::frameDone() {
    const std::lock_guard<std::mutex> lock(mutex_);
    ++done_;
    if (!live_) return;
    const double seconds = elapsedSeconds();
    const double rate = seconds > 0 ? done_ / seconds : 0;
    // For example, 10 of 40 frames done in 5 s gives 2.00 fps and 15 s left.
    const double left = rate > 0 ? (frames_ - done_) / rate : 0;
    std::fprintf(out_, "\rframe %d/%d  %.2f fps  %.0f s left   ", done_, frames_, rate, left);
    std::fflush(out_);
}

void Progress::finish(const std::string& what) {
    const std::lock_guard<std::mutex> lock(mutex_);
    const double seconds = elapsedSeconds();
    // Ends the live status line so the summary does not overwrite it.
    if (live_ && done_ > 0) std::fputc('\n', out_);
    std::fprintf(out_, "rendered %d frame%s in %.2f s (%.2f fps): %s\n", done_, done_ == 1 ? "" : "s", seconds,
                 seconds > 0 ? done_ / seconds : 0.0, what.c_str());
}

}  // namespace cli
