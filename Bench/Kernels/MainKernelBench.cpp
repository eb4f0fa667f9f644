// MainKernel on a 1920 x 1080 frame (32-bit floats, default controls) against the speed ceiling of the same work
// on this CPU (Bench/Ceiling). Each iteration renders one ceiling frame, then one kernel frame (one launch and its
// wait; the buffers stay on the device); the time is the kernel's, and x_ceiling is the kernel's median frame time
// over the ceiling's, both from this run, so a busy machine moves them together. The first frames, outside the
// timing, are compared first: when the ceiling's output is not the kernel's, the benchmark fails with no ratio.

#include "Ceiling.h"
#include "CeilingCheck.h"
#include "FrameView.h"
#include "KernelHarness.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

namespace {

constexpr std::uint32_t kWidth = 1920, kHeight = 1080;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void MainKernelFrame(benchmark::State& state, Framework framework) {
    Frame in(kWidth, kHeight), out(kWidth, kHeight), ceilingOut(kWidth, kHeight);
    for (std::uint32_t y = 0; y < kHeight; ++y)
        for (std::uint32_t x = 0; x < kWidth; ++x) in.set(x, y, {float(x) / kWidth, float(y) / kHeight, 0.5f, 1.0f});
    KernelData d = defaultControls();
    d.iterations = static_cast<std::int32_t>(state.range(0));
    Bytes block(sizeof d);
    std::memcpy(block.data(), &d, sizeof d);
    const CommonKernelParams p = mainParams(in, out);
    auto launch = effectKernels(framework).prepare(
        "MainKernel", {&in.bytes, &out.bytes, &block},
        {std::uint32_t(p.inCurPitch), std::uint32_t(p.inDstPitch), std::uint32_t(p.in16f), p.inWidth, p.inHeight},
        kWidth, kHeight);
    CeilingRender ceiling(kWidth, kHeight, d);
    const float* ceilingIn = reinterpret_cast<const float*>(in.bytes.data());
    float* ceilingDst = reinterpret_cast<float*>(ceilingOut.bytes.data());
    launch->launchAndWait();   // first frames outside the timing
    launch->readBack();
    ceiling.render(ceilingIn, ceilingDst);
    if (const auto mismatch = ceilingMismatch(viewOf(out), viewOf(ceilingOut))) {
        state.SkipWithError(mismatch->c_str());
        return;
    }

    using Clock = std::chrono::steady_clock;
    std::vector<double> kernelMs, ceilingMs;
    for (auto _ : state) {
        const auto start = Clock::now();
        ceiling.render(ceilingIn, ceilingDst);
        const auto between = Clock::now();
        launch->launchAndWait();
        const auto end = Clock::now();
        ceilingMs.push_back(std::chrono::duration<double, std::milli>(between - start).count());
        kernelMs.push_back(std::chrono::duration<double, std::milli>(end - between).count());
        state.SetIterationTime(kernelMs.back() / 1000.0);
    }
    state.counters["MP/s"] =
        benchmark::Counter(double(kWidth) * kHeight / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["ceiling_ms"] = median(ceilingMs);
    state.counters["x_ceiling"] = median(kernelMs) / median(ceilingMs);
}

BENCHMARK_CAPTURE(MainKernelFrame, OpenCL, Framework::OpenCL)
    ->Arg(8)->Arg(20)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(MainKernelFrame, Metal, Framework::Metal)
    ->Arg(8)->Arg(20)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
