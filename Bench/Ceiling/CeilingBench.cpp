// The speed ceiling of the main pass on a 1920 x 1080 frame (default controls, the kernel benchmark's
// input), at 8 and 20 iterations. build/Bench/Ceiling/qv_ceiling_bench
#include "Ceiling.h"
#include "KernelHarness.h"

#include <benchmark/benchmark.h>

namespace {

constexpr std::uint32_t kWidth = 1920, kHeight = 1080;

void CeilingFrame(benchmark::State& state) {
    Frame in(kWidth, kHeight), out(kWidth, kHeight);
    for (std::uint32_t y = 0; y < kHeight; ++y)
        for (std::uint32_t x = 0; x < kWidth; ++x) in.set(x, y, {float(x) / kWidth, float(y) / kHeight, 0.5f, 1.0f});
    KernelData d = defaultControls();
    d.iterations = static_cast<std::int32_t>(state.range(0));
    CeilingRender ceiling(kWidth, kHeight, d);
    const float* input = reinterpret_cast<const float*>(in.bytes.data());
    float* output = reinterpret_cast<float*>(out.bytes.data());
    ceiling.render(input, output);   // first frame outside the timing
    for (auto _ : state) ceiling.render(input, output);
    state.counters["MP/s"] =
        benchmark::Counter(double(kWidth) * kHeight / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(CeilingFrame)->Arg(8)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
