/*
 * Times the prediction of motion between neighbouring frames of a shaken scene. All benchmarks run
 * linkFrames and differ only in the predictor that they hand to it: phase correlation over the
 * whole frame, or a grid with one of two settings. The frames are rendered before the loop.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "support/Images.h"
#include "support/Random.h"
#include "vision/motion/GridPredictor.h"
#include "vision/motion/PhaseCorrelator.h"

namespace vopa {
namespace {

/// Times one link of a shaky sequence, with the new frame's pyramid still to be built.
void linkFrames(benchmark::State& state, Predictor& predictor) {
  const Size size(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const test::Scene scene(size.width, size.height, 1);
  test::Random random(1);
  std::vector<ImagePtr> frames(8);
  for (ImagePtr& frame : frames) {
    frame = test::sceneImage(
        scene, {random.real(-8, 8), random.real(-8, 8), random.real(-0.004f, 0.004f)});
  }

  predictor.setSize(size);
  size_t index = 0;
  for ([[maybe_unused]] auto iteration : state) {
    const ImagePtr& previous = frames[index % frames.size()];
    // Round 0 links frame 0 to 1, and round 7 links frame 7 back to 0. The current frame of one
    // round is the previous frame of the next.
    const ImagePtr& current = frames[++index % frames.size()];
    // Only the new frame is marked, so the previous one may keep what the last round built.
    current->markModified();
    if (!predictor.predict(previous.get(), current.get())) {
      state.SkipWithError("a link broke");
      break;
    }
  }
}

void phaseCorrelation(benchmark::State& state) {
  PhaseCorrelator predictor(640);
  linkFrames(state, predictor);
}

void grid(benchmark::State& state, const GridPredictorSettings* settings) {
  GridPredictor predictor(settings);
  linkFrames(state, predictor);
}

void frameSizes(benchmark::internal::Benchmark* benchmark) {
  benchmark->Args({640, 480})->Args({1920, 1080})->Unit(benchmark::kMillisecond);
}

BENCHMARK(phaseCorrelation)->Apply(frameSizes);
BENCHMARK_CAPTURE(grid, phaseCorrelation, &kPhaseCorrelationGrid)->Apply(frameSizes);
BENCHMARK_CAPTURE(grid, mutualInformation, &kMutualInformationGrid)->Apply(frameSizes);

}  // namespace
}  // namespace vopa
