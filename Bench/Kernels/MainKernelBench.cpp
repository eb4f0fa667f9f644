// MainKernel on a 1920 x 1080 frame (32-bit floats, default controls), in megapixels per second.
// Buffers stay on the device; each iteration is one launch and its wait.

#include "KernelHarness.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

constexpr std::uint32_t kWidth = 1920, kHeight = 1080;

void MainKernelFrame(benchmark::State& state, Framework framework) {
    Frame in(kWidth, kHeight), out(kWidth, kHeight);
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
    launch->launchAndWait();   // first launch outside the timing
    for (auto _ : state) launch->launchAndWait();
    state.counters["MP/s"] = benchmark::Counter(double(kWidth) * kHeight / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK_CAPTURE(MainKernelFrame, OpenCL, Framework::OpenCL)->Arg(8)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(MainKernelFrame, Metal, Framework::Metal)->Arg(8)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
