/*
 * Times two-dimensional Fourier transforms of noise at four sizes. The set-up in init happens once
 * before the loop, and every round transforms the same input into the same output buffer. The
 * inverse transform reads the same kind of noise as the forward one.
 */
#include <benchmark/benchmark.h>

#include "base/math/Fourier.h"
#include "base/math/Vector.h"
#include "support/Random.h"

namespace vopa {
namespace {

Vector<float> noise(int count) {
  test::Random random(1);
  Vector<float> samples(count);
  for (float& sample : samples.span()) sample = random.real(0, 255);
  return samples;
}

void transform(benchmark::State& state, int direction, bool leadingRows) {
  const auto width = static_cast<int>(state.range(0));
  const auto height = static_cast<int>(state.range(1));
  Fourier fourier;
  // The height goes first here, although the benchmark's arguments name the width first.
  if (!fourier.init(height, width, leadingRows)) return state.SkipWithError("unsupported size");
  const Vector<float> in = noise(width * height);
  Vector<float> out(in.size());
  for ([[maybe_unused]] auto iteration : state) {
    benchmark::DoNotOptimize(fourier.transform(in.span(), out.span(), direction));
  }
  // Counts samples, 307,200 per round at 640x480, so that the throughput of different sizes can be
  // compared.
  state.SetItemsProcessed(state.iterations() * in.size());
}

void sizes(benchmark::internal::Benchmark* benchmark) {
  benchmark->Args({60, 60})->Args({512, 512})->Args({640, 480})->Args({1920, 1080});
  benchmark->Unit(benchmark::kMicrosecond);
}

BENCHMARK_CAPTURE(transform, forward, Fourier::kForward, true)->Apply(sizes);
BENCHMARK_CAPTURE(transform, inverse, Fourier::kInverse, true)->Apply(sizes);
BENCHMARK_CAPTURE(transform, forwardLeadingColumns, Fourier::kForward, false)->Apply(sizes);

}  // namespace
}  // namespace vopa
