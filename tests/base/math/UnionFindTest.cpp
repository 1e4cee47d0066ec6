/*
 * Checks which root survives a union, how indices out of range are answered, and whether sizes and
 * counts stay right over random unions, judged by a slow but obvious relabelling.
 */
#include "base/math/UnionFind.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <set>
#include <vector>

#include "support/Random.h"

namespace vopa {
namespace {

TEST(UnionFind, TheHigherRankWinsAndThenTheFirstArgument) {
  UnionFind sets(6);
  // Equal ranks let the first argument win, so 1 now outranks 2 in the next call. Later the roots
  // 3 and 1 have equal rank, and 3 wins as the root of the first argument, 4.
  EXPECT_EQ(sets.unite(1, 0), 1);
  EXPECT_EQ(sets.unite(2, 0), 1);
  EXPECT_EQ(sets.unite(3, 4), 3);
  EXPECT_EQ(sets.unite(4, 2), 3);
  EXPECT_EQ(sets.unite(0, 0), 3);
  EXPECT_EQ(sets.find(5), 5);
}

TEST(UnionFind, IndicesOutOfRangeChangeNothing) {
  UnionFind plain(2);
  SizedUnionFind sized(2);
  for (const int outside : {-5, 2}) {
    EXPECT_EQ(plain.find(outside), outside);
    EXPECT_EQ(plain.unite(0, outside), -1);
    EXPECT_EQ(sized.unite(outside, 1), -1);
    EXPECT_EQ(sized.componentSize(outside), 0u);
  }
  EXPECT_EQ(sized.componentCount(), 2u);
}

TEST(UnionFind, AgreesWithRelabelling) {
  constexpr int kCount = 60;
  SizedUnionFind sets(kCount);
  std::vector<int> labels(kCount);
  std::iota(labels.begin(), labels.end(), 0);
  test::Random random(31);
  for (int step = 0; step < 80; ++step) {
    const int a = random.integer(0, kCount - 1);
    const int b = random.integer(0, kCount - 1);
    sets.unite(a, b);
    // The labels are copied because std::replace takes references, and the element behind them may
    // be overwritten halfway through.
    std::replace(labels.begin(), labels.end(), int{labels[a]}, int{labels[b]});
    ASSERT_EQ(sets.componentCount(), std::set(labels.begin(), labels.end()).size());
    ASSERT_EQ(sets.componentSize(a), std::count(labels.begin(), labels.end(), labels[a]));
  }
  for (int i = 0; i < kCount * kCount; ++i) {
    EXPECT_EQ(sets.find(i / kCount) == sets.find(i % kCount),
              labels[i / kCount] == labels[i % kCount]);
  }
}

}  // namespace
}  // namespace vopa
