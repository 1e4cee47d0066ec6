#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <vector>

#include "support/Random.h"
#include "vision/search/PackedKDForestB.h"
#include "vision/search/PlainKDForestByte.h"
#include "vision/search/PointerlessKDForestB.h"

namespace vopa {
namespace {

// The feature-based predictor's settings.
constexpr uint32_t kCount = 600;
constexpr std::array<uint8_t, 1> kLengths{16};
constexpr int32_t kChecks = 10;
constexpr float kRadius = 9104;

/// The descriptors of a stored frame, and the same with noise as those of the next.
struct FramePair {
  std::vector<uint8_t> stored;
  std::vector<uint8_t> queries;
  DescriptorStore store{kCount, 1};
  uint32_t firstId = store.add(0, kCount);

  FramePair(test::Random& random, int noise) : stored(random.bytes(kCount * kLengths[0])) {
    for (const uint8_t byte : stored) {
      queries.push_back(
          static_cast<uint8_t>(std::clamp(byte + random.integer(-noise, noise), 0, 255)));
    }
    for (uint32_t i = 0; i < kCount; ++i) store.begin(0)[i] = &stored[i * kLengths[0]];
  }
};

/// Arguments: the noise (at 255 hardly any query has a match), and whether to search at all. The
/// frames change from round to round, or the branch predictor would learn them.
template <class ForestType>
void buildAndMatch(benchmark::State& state) {
  test::Random random(1);
  std::vector<FramePair> pairs;
  for (int i = 0; i < 16; ++i) pairs.emplace_back(random, static_cast<int>(state.range(0)));
  const uint32_t queryCount = state.range(1) != 0 ? kCount : 0;

  std::vector<uint32_t> ids(kCount);
  size_t round = 0;
  for ([[maybe_unused]] auto iteration : state) {
    const FramePair& pair = pairs[round++ % pairs.size()];
    ForestType forest(pair.store, kLengths);
    std::iota(ids.begin(), ids.end(), pair.firstId);
    benchmark::DoNotOptimize(forest.add(ids, 0, 0, Forest::kFullDepth, 0));
    for (uint32_t i = 0; i < queryCount; ++i) {
      const uint8_t* query = &pair.queries[i * kLengths[0]];
      uint32_t bestId = kNoId;
      float radius = kRadius;
      forest.nearest(&query, 0, 0, 1, kChecks, bestId, radius);
      benchmark::DoNotOptimize(bestId);
    }
  }
}

void workloads(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgNames({"noise", "search"})->Args({8, 0})->Args({8, 1})->Args({255, 1});
  benchmark->Unit(benchmark::kMicrosecond);
}

BENCHMARK_TEMPLATE(buildAndMatch, PointerlessKDForestB)->Apply(workloads);
BENCHMARK_TEMPLATE(buildAndMatch, PackedKDForestB)->Apply(workloads);
BENCHMARK_TEMPLATE(buildAndMatch, PlainKDForestByte)->Apply(workloads);

}  // namespace
}  // namespace vopa
