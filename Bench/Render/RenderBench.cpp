// Frames per second of the effect as a host sees them. Run from a build: build/Bench/Render/qv_render_bench.
// A GPU frame is timed as quorvalline render pays for it on its render thread: the input layer lent to the input
// world, pre-render to the output held for its encoder; x_ceiling is its median time over the speed ceiling's
// (CeilingYardstick), both from this run, the ceiling rendering each frame too: the same picture, controls and time.
// Each frame's output is compared with the ceiling's; where they differ the benchmark fails, with no ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CeilingYardstick.h"
#include "EffectInstance.h"
#include "Render/FrameRender.h"
#include "Render/InputLayer.h"
#include "Render/TestCard.h"
#include "Render/WorldPixels.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// The effect applied with the Default preset, its GPU device set up when rendering on the GPU.
struct AppliedEffect {
    AppliedEffect(const char* modulePath, PF_GPU_Framework framework, bool onGPU)
        : module(modulePath), effect(app, module) {
        app.gpu().useFramework(framework);
        effect.globalSetup();
        effect.paramsSetup();
        const PF_ParamIndex preset = effect.params().indexOfName("Preset");
        const std::vector<std::string> items = effect.params().popupItemList(preset);
        effect.userChangesParam(preset, double(std::find(items.begin(), items.end(), "Default") - items.begin() + 1));
        if (onGPU) effect.gpuDeviceSetup(0);
    }
    host::HostApplication app;
    host::PluginModule module;
    host::EffectInstance effect;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void renderFrames(benchmark::State& state, const char* modulePath, PF_GPU_Framework framework) {
    AppliedEffect applied(modulePath, framework, true);
    const host::InputLayer card(host::makeTestCard(kWidth, kHeight));
    host::FrameSettings settings;
    settings.framesPerSecond = CeilingYardstick::kFramesPerSecond;
    settings.holdOutput = true;
    CeilingYardstick ceiling(card.rows());
    host::renderFrame(applied.effect, card, settings);  // the first frame (the kernels' build) outside the timing
    using Clock = std::chrono::steady_clock;
    auto elapsedMs = [](Clock::time_point start) {
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    std::vector<double> frameMs, ceilingMs;
    int frame = 0;
    for (auto _ : state) {
        settings.seconds = frame++ / settings.framesPerSecond;
        // The median of a few: the first after a frame and its comparison finds the ceiling's threads asleep and
        // its caches cold, and takes about twice as long.
        ceilingMs.push_back(ceiling.frameMs(settings.seconds, 5));
        auto start = Clock::now();
        host::FrameResult result = host::renderFrame(applied.effect, card, settings);
        double ms = elapsedMs(start);
        if (!result.ok() || !result.heldOutput) {
            state.SkipWithError("the render failed");
            break;
        }
        // The frame is compared outside the timing; giving its output world back is timed.
        const auto mismatch = ceiling.mismatch(host::imageOf(result.heldOutput->rows()));
        start = Clock::now();
        result.heldOutput.reset();
        ms += elapsedMs(start);
        if (mismatch) {
            state.SkipWithError(mismatch->c_str());
            break;
        }
        frameMs.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
    if (state.error_occurred()) return;
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["ceiling_ms"] = median(ceilingMs);
    state.counters["x_ceiling"] = median(frameMs) / median(ceilingMs);
}

void BM_FrameOpenCL(benchmark::State& state) { renderFrames(state, QV_WINDOWS_MODULE, PF_GPU_Framework_OPENCL); }
void BM_FrameMetal(benchmark::State& state) { renderFrames(state, QV_MAC_MODULE, PF_GPU_Framework_METAL); }

// The plain render command on CPU worlds the host made beforehand: the fallback's own work only.
void BM_CpuFallback(benchmark::State& state) {
    const int depth = int(state.range(0));
    AppliedEffect applied(QV_WINDOWS_MODULE, PF_GPU_Framework_OPENCL, false);
    host::CpuWorlds& worlds = applied.app.cpuWorlds();
    const PF_PixelFormat format = depth == 8 ? PF_PixelFormat_ARGB32 : PF_PixelFormat_ARGB128;
    PF_EffectWorld* input = worlds.create(kWidth, kHeight, host::cpuPixelBytes(depth), format, 0);
    PF_EffectWorld* output = worlds.create(kWidth, kHeight, host::cpuPixelBytes(depth), format, 0);
    host::writeCpuPixels(host::makeTestCard(kWidth, kHeight), depth, *input);

    PF_InData in = applied.effect.inData();
    PF_OutData out{};
    PF_ParamDef layer{};
    layer.u.ld = *input;
    PF_ParamDef* params[] = {&layer};
    for (auto _ : state) {
        out = PF_OutData{};
        out.global_data = in.global_data;
        if (applied.module.effectMain()(PF_Cmd_RENDER, &in, &out, params, output, nullptr)) {
            state.SkipWithError("the render failed");
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * input->rowbytes * input->height);
    worlds.dispose(input);
    worlds.dispose(output);
}

void BM_Memcpy(benchmark::State& state) {
    const size_t bytes = size_t(kWidth) * kHeight * host::cpuPixelBytes(int(state.range(0)));
    std::vector<char> from(bytes, 1), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

}  // namespace

BENCHMARK(BM_FrameOpenCL)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_FrameMetal)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_CpuFallback)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Memcpy)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    // The plug-in logs into the temporary folder and the desktop: keep that out of the user's home.
    setenv("TMPDIR", "/tmp", 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
