/*
 * Offers fifty random scores to heaps of several capacities and compares what takeBest yields,
 * until it has no more, with the sorted scores cut to the capacity.
 */
#include "vision/localization/CandidateHeap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "support/Random.h"

namespace vopa {
namespace {

TEST(CandidateHeap, GivesTheHighestScoresBestFirst) {
  test::Random random(1);
  for (const size_t capacity : {0, 1, 2, 7, 16, 60}) {
    CandidateHeap heap(capacity);
    std::vector<float> scores;
    for (uint32_t id = 0; id < 50; ++id) {
      scores.push_back(random.real());
      heap.offer({scores.back(), id});
    }

    std::vector<float> taken;
    while (const auto best = heap.takeBest()) taken.push_back(scores[best->id]);
    std::sort(scores.begin(), scores.end(), std::greater());
    // Capacity 60 exceeds the 50 offers, so 50 are expected; 0 expects none.
    scores.resize(std::min(capacity, scores.size()));
    EXPECT_EQ(taken, scores) << "capacity " << capacity;
  }
}

}  // namespace
}  // namespace vopa
