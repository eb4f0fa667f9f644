// The command itself: `quorvalline render` run as a user runs it, in a child process, from its start to its end.
// Run from a build: build/Bench/Render/qv_sequence_bench.
//   Sequence: --size 1920x1080 --frames 24 --output frames/f_%02d.png (Default preset; the render makes the folder),
//             per framework: the time per frame (ms_per_frame), frames per second and x_ceiling, the time per frame
//             over the speed ceiling's (CeilingYardstick, timed in this run on the sequence's last frame). A first
//             run, outside the timing, builds the kernels; its last frame is compared with the ceiling's, and where
//             they differ the benchmark fails, with no ratio.
//   Peak8K:   one 7680 x 4320 frame per framework and host mode: the largest resident memory (peak_MB) and x_goal,
//             that over three float frames (531 MB each) and 200 MB.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "CeilingYardstick.h"
#include "CommandRuns.h"
#include "Render/ImageFiles.h"
#include "Render/InputLayer.h"
#include "Render/TestCard.h"

namespace {
namespace fs = std::filesystem;

struct Run {
    double seconds;
    double peakMegabytes;
};

// The caches of this user (PoCL keeps its built kernels there), wherever HOME points.
std::string cacheFolder() {
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache) return cache;
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.cache";
}

// Runs `quorvalline render ARGUMENTS` in a fresh folder (its output, and the plug-in's logs, go there). `inspect`, when
// given, sees the folder of a run that succeeded before the folder goes.
Run runCommand(const std::vector<std::string>& arguments, benchmark::State& state,
               const std::function<void(const fs::path&)>& inspect = {}) {
    const std::string cache = cacheFolder();
    const fs::path folder = fs::temp_directory_path() / ("qv-sequence-bench-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    qvtest::Launch launch(folder, {"render"});
    launch.arguments.insert(launch.arguments.end(), arguments.begin(), arguments.end());
    launch.environment = {{"XDG_CACHE_HOME", cache}};
    const auto start = std::chrono::steady_clock::now();
    const qvtest::Outcome outcome = qvtest::runQuorvalline(launch);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (outcome.status != 0) {
        state.SkipWithError("the command failed");
    } else if (inspect) {
        inspect(folder);
    }
    fs::remove_all(folder);
    return Run{seconds, outcome.peakMegabytes};
}

void Sequence(benchmark::State& state, const char* framework) {
    constexpr int kFrames = 24;
    const std::vector<std::string> arguments{"--size", "1920x1080", "--frames", std::to_string(kFrames),
                                             "--output", "frames/f_%02d.png", "--framework", framework};
    const host::InputLayer card(host::makeTestCard(1920, 1080));  // the command's picture
    CeilingYardstick ceiling(card.rows());
    const double lastSeconds = (kFrames - 1) / CeilingYardstick::kFramesPerSecond;
    std::optional<std::string> mismatch;
    runCommand(arguments, state, [&](const fs::path& folder) {
        ceiling.frameMs(lastSeconds);  // the ceiling's render of the same frame
        const std::string lastFrame = "frames/f_" + std::to_string(kFrames - 1) + ".png";
        mismatch = ceiling.mismatch(host::readImage(folder / lastFrame), 1.0f / 255);
    });
    if (mismatch) state.SkipWithError(mismatch->c_str());
    if (state.error_occurred()) return;
    // The ceiling is timed before each run too, but right after a run the system still writes its files away: the
    // fastest of the medians is the yardstick, so that a disturbed one never flatters the ratio.
    double ceilingMs = ceiling.frameMs(lastSeconds, 51), seconds = 0;
    for (auto _ : state) {
        ceilingMs = std::min(ceilingMs, ceiling.frameMs(lastSeconds, 21));
        const Run run = runCommand(arguments, state);
        state.SetIterationTime(run.seconds);
        seconds += run.seconds;
    }
    const double frames = double(kFrames) * double(state.iterations());
    state.counters["fps"] = frames / seconds;
    state.counters["ms_per_frame"] = seconds * 1000 / frames;
    state.counters["ceiling_ms"] = ceilingMs;
    state.counters["x_ceiling"] = seconds * 1000 / frames / ceilingMs;
}

void Peak8K(benchmark::State& state, const char* framework, const char* host) {
    constexpr double kFloatFrameMegabytes = 7680.0 * 4320 * 16 / 1e6;
    double peak = 0;
    for (auto _ : state) {
        const Run run =
            runCommand({"--size", "7680x4320", "--framework", framework, "--host", host, "--output", "f.png"}, state);
        state.SetIterationTime(run.seconds);
        peak = std::max(peak, run.peakMegabytes);
    }
    state.counters["peak_MB"] = peak;
    state.counters["x_goal"] = peak / (3 * kFloatFrameMegabytes + 200);
}

}  // namespace

BENCHMARK_CAPTURE(Sequence, OpenCL, "opencl")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK_CAPTURE(Sequence, Metal, "metal")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK_CAPTURE(Peak8K, OpenCL/AfterEffects, "opencl", "aftereffects")
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK_CAPTURE(Peak8K, OpenCL/Premiere, "opencl", "premiere")
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK_CAPTURE(Peak8K, Metal/AfterEffects, "metal", "aftereffects")
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK_CAPTURE(Peak8K, Metal/Premiere, "metal", "premiere")
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

BENCHMARK_MAIN();
