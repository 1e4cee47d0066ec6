/*
 * Times the robust pose estimate from 200 and from 600 pairs of viewing rays. The pairs and their
 * random qualities are made once, and each round estimates from all of them.
 */
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "support/Random.h"
#include "vision/pose/BearingPoseCalculator.h"

namespace vopa {
namespace {

/// The feature-based predictor's worst case: matches too noisy to end the search before its limit.
void bearingEstimate(benchmark::State& state) {
  test::Random random(1);
  std::vector<Correspondence> records;
  std::vector<int32_t> qualities;
  for (int i = 0; i < state.range(0); ++i) {
    const Vector3f ray{random.real(-0.5f, 0.5f), random.real(-0.4f, 0.4f), 1};
    // Each ray gets a shift of its own, so no single motion explains all pairs.
    const Vector3f shift{random.real(0.01f, 0.02f), random.real(0.01f, 0.02f), 0};
    records.push_back({ray, ray + shift});
    qualities.push_back(random.integer(0, 100'000));
  }
  BearingPoseCalculator calculator;
  calculator.setMaxTrials(1000);
  calculator.setThreshold(1e-8f);
  std::vector<bool> mask;
  for ([[maybe_unused]] auto iteration : state) {
    // The estimator draws its samples from rand(), so restarting it gives each round the same
    // trials.
    std::srand(1);
    benchmark::DoNotOptimize(
        calculator.estimateFrom(records, mask, qualities, RobustMethod::kAutomatic));
  }
}
BENCHMARK(bearingEstimate)->Arg(200)->Arg(600)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vopa
