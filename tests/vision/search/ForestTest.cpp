// What all forests have in common, and the two that work with distance functions.

#include <cmath>
#include <cstdlib>

#include "forests.h"
#include "support/LogCapture.h"
#include "vision/search/ClusteringForest.h"
#include "vision/search/LinearForest.h"

namespace vopa::test {
namespace {

constexpr size_t kLength = 4;

// Bytes are promoted to int before the subtraction, so negative differences are fine, and the sum
// is at most 4 * 65025 = 260100.
uint32_t sumOfSquares(DescriptorRef a, DescriptorRef b) {
  uint32_t sum = 0;
  for (size_t d = 0; d < kLength; ++d) sum += ((*a)[d] - (*b)[d]) * ((*a)[d] - (*b)[d]);
  return sum;
}

constexpr std::array<DistanceFunction, 2> kFunctions{sumOfSquares, sumOfSquares};

template <class ForestType>
class AnyForest : public testing::Test {
 protected:
  Table<ElementOf<ForestType>> table = Table<ElementOf<ForestType>>::random(300, kLength);
  // Must come after the table, which make() reads.
  ForestType forest = make();
  LogCapture log;

 private:
  ForestType make() {
    if constexpr (std::is_same_v<ForestType, LinearForest>) {
      return {table.store, kFunctions};
    } else if constexpr (std::is_same_v<ForestType, ClusteringForest>) {
      return {table.store, kFunctions, 4, 8, 1};
    } else {
      return {table.store, table.lengths};
    }
  }
};

using AllForests = testing::Types<LinearForest, ClusteringForest, PointerlessKDForestB,
                                  PackedKDForestB, PlainKDForestByte, PlainKDForestFloat>;
TYPED_TEST_SUITE(AnyForest, AllForests);

TYPED_TEST(AnyForest, FindsEachDescriptorOnlyInItsGroupAndComponent) {
  Forest& index = this->forest;
  add(index, idRange(0, 100), 0, 0);
  add(index, idRange(100, 200), 2, 0);
  add(index, idRange(200, 300), 2, 1);
  add(index, {}, 3, 0);
  // Pairs are numbered group * 2 + component. The highest one added is group 3 of component 0,
  // even though it got no ids, so the size is 3 * 2 + 0 + 1 = 7.
  EXPECT_EQ(index.size(), 7u);

  // An id counts as found only if a search for its own descriptor returns that very id at distance
  // 0.
  const auto found = [&](uint32_t component, uint32_t firstGroup, uint32_t groupCount) {
    Ids ids;
    for (const uint32_t id : idRange(0, 300)) {
      Found best{kNoId, kAnyDistance};
      index.nearest(this->table[id], component, firstGroup, groupCount, 100, best.id, best.radius);
      if (best == Found{id, 0}) ids.push_back(id);
    }
    return ids;
  };
  EXPECT_EQ(found(0, 0, 3), idRange(0, 200));
  EXPECT_EQ(found(0, 0, 2), idRange(0, 100));
  EXPECT_EQ(found(0, 1, kNoId), idRange(100, 200));
  EXPECT_EQ(found(1, 0, kNoId), idRange(200, 300));
  EXPECT_EQ(found(2, 0, kNoId), Ids());
  // Twice 0x80000000 is 0 in 32 bits, so an unchecked group number would land on group 0 and find
  // its ids.
  EXPECT_EQ(found(0, 0x80000000, 3), Ids());

  // Clearing empties both components of a group but keeps the numbering, so the size stays 7. The
  // second call must not wrap round to group 0, whose ids are looked for below.
  index.clearGroup(2);
  index.clearGroup(0x80000000);
  EXPECT_EQ(index.size(), 7u);
  EXPECT_EQ(found(0, 0, 4), idRange(0, 100));
  EXPECT_EQ(found(1, 0, 4), Ids());
  add(index, idRange(150, 250), 2, 1);
  EXPECT_EQ(found(1, 0, 4), idRange(150, 250));

  index.clear();
  EXPECT_EQ(index.size(), 0u);
  EXPECT_EQ(found(0, 0, 4), Ids());
  EXPECT_EQ(this->log.errorCount(), 0);
}

TYPED_TEST(AnyForest, FindsNothingForASenselessSearch) {
  add(this->forest, idRange(0, 50));
  // Id 3 is at distance 0 from itself, yet a match must lie strictly below the radius, which 0
  // does not allow, and NaN compares false with everything.
  for (const float radius : {0.0f, -1.0f, -kAnyDistance, std::nanf("")}) {
    EXPECT_EQ(nearest(this->forest, this->table[3], radius).id, kNoId) << radius;
    KnnHeap heap(2, radius);
    this->forest.nearestK(this->table[3], 0, 0, 1, 10, heap);
    EXPECT_EQ(heap.count(), 0) << radius;
  }
  for (const DescriptorRef query : {DescriptorRef{}, this->table[kNoId]}) {
    EXPECT_EQ(nearest(this->forest, query).id, kNoId);
    EXPECT_EQ(idsMet(this->forest, query), Ids());
  }
  // These lie beyond the signed 32-bit, unsigned 32-bit and 64-bit ranges, so a plain conversion
  // to an integer could not hold them. Even a negative number of checks still finds the query's
  // own id.
  for (const float radius : {0x1p31f, 0x1p32f, 0x1p64f, INFINITY}) {
    EXPECT_EQ(nearest(this->forest, this->table[3], radius, -5), (Found{3, 0})) << radius;
  }
}

TYPED_TEST(AnyForest, PassesOverIdsWithoutDescriptors) {
  // The first group loses descriptors after it is built, the second before.
  add(this->forest, idRange(0, 60), 0);
  for (uint32_t id = 0; id < 120; id += 2) this->table.drop(id);
  add(this->forest, idRange(60, 120), 1);
  for (uint32_t id = 1; id < 120; id += 2) {
    const Ids met = idsMet(this->forest, this->table[id]);
    EXPECT_TRUE(std::all_of(met.begin(), met.end(), [](uint32_t i) { return i % 2 == 1; }));
    EXPECT_TRUE(std::binary_search(met.begin(), met.end(), 119));
    if (id > 60) {
      EXPECT_EQ(nearest(this->forest, this->table[id]), (Found{id, 0}));
    }
  }
}

TYPED_TEST(AnyForest, RefusesWhatItCannotAddress) {
  // The first id that a forest refuses. One such id spoils the whole call, so id 1 is not taken
  // either, while the last id below the limit passes although the table has no row for it.
  uint32_t idLimit = kNoId;
  if (std::is_same_v<TypeParam, ClusteringForest>) idLimit = 1u << 30;
  if (std::is_same_v<TypeParam, PointerlessKDForestB>) idLimit = 1u << 24;
  if (std::is_same_v<TypeParam, PackedKDForestB>) idLimit = 1u << 24;
  EXPECT_FALSE(tryAdd(this->forest, {1, idLimit}));
  EXPECT_FALSE(tryAdd(this->forest, {1}, 0, 2));
  EXPECT_FALSE(tryAdd(this->forest, {1}, 0x80000000));
  EXPECT_EQ(this->log.errorCount(), 3);
  EXPECT_EQ(this->forest.size(), 0u);
  EXPECT_TRUE(tryAdd(this->forest, {1, idLimit - 1}));
}

TEST(Forest, HasFromOneToAHundredComponents) {
  LogCapture log;
  // No length at all still gives one component, and 101 functions are cut to 100. Just one error
  // is logged for the two.
  const DescriptorStore store(1, 1);
  EXPECT_EQ(PackedKDForestB(store, {}).componentCount(), 1u);
  EXPECT_EQ(LinearForest(store, std::vector<DistanceFunction>(101)).componentCount(), 100u);
  EXPECT_EQ(log.errorCount(), 1);
}

TEST(MetricForest, TakesNoIdsWithoutADistanceFunction) {
  LogCapture log;
  const auto table = Table<>::random(2, kLength);
  LinearForest linear(table.store, {});
  ClusteringForest clustering(table.store, {}, 4, 8, 1);
  for (Forest* forest : std::array<Forest*, 2>{&linear, &clustering}) {
    EXPECT_TRUE(tryAdd(*forest, {}));
    EXPECT_FALSE(tryAdd(*forest, {0}));
    EXPECT_EQ(nearest(*forest, table[0]).id, kNoId);
  }
  EXPECT_EQ(log.errorCount(), 2);
}

TEST(MetricForest, ComparesDistancesWithTheRootOfTheRadius) {
  const Table<> table({{8, 4, 4, 0}, {9, 3, 2, 1}, {0, 0, 0, 0}});  // 96 and 95 from the last.
  LinearForest linear(table.store, kFunctions);
  ClusteringForest clustering(table.store, kFunctions, 4, 8, 1);
  for (Forest* forest : std::array<Forest*, 2>{&linear, &clustering}) {
    add(*forest, {0}, 0);
    // The root of 9104 is about 95.4 and is rounded up to 96, which distance 96 does not go below
    // but 95 does. Radii go back squared, so the failed search leaves 96 * 96 = 9216.
    EXPECT_EQ(nearest(*forest, table[2], 9104), (Found{kNoId, 9216}));
    add(*forest, {1}, 1);
    EXPECT_EQ(nearest(*forest, table[2], 9104), (Found{1, 95 * 95}));
  }
  // Without a query the radius is still rewritten, and not to what was given: 2^64 is the square
  // of 2^32, and 2^62 that of 2^31.
  EXPECT_EQ(nearest(linear, nullptr, 0x1p33f).radius, 0x1p64f);
  EXPECT_EQ(nearest(clustering, nullptr, 0x1p63f).radius, 0x1p62f);
}

TEST(LinearForest, StopsAtTheFirstIdThatIsNearEnough) {
  const Table<> table({{9, 0, 0, 0}, {3, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 0}});
  LinearForest eager(table.store, kFunctions, std::array<uint32_t, 1>{10});
  LinearForest thorough(table.store, kFunctions);
  for (Forest* forest : {&eager, &thorough}) {
    add(*forest, {0, 1});
    add(*forest, {2, 3});
  }
  // The sums of squares from the last row are 81, 9, 1 and 1. The eager forest stops at id 1, as 9
  // is within 10, and reports 9 * 9.
  EXPECT_EQ(nearest(eager, table[4]), (Found{1, 81}));
  // The root of 16 is 4, so 9 no longer counts as a match and the scan goes on to id 2.
  EXPECT_EQ(nearest(eager, table[4], 16), (Found{2, 1}));
  EXPECT_EQ(idsMet(eager, table[4]), (Ids{0, 1}));
  EXPECT_EQ(nearest(thorough, table[4]), (Found{2, 1}));
  EXPECT_EQ(idsMet(thorough, table[4]), (Ids{0, 1, 2, 3}));
}

TEST(ClusteringForest, SplitsOnlyWhatOneNodeCannotHold) {
  const auto table = Table<>::random(400, kLength);
  const auto metOf = [&](uint32_t count, uint32_t branching, uint32_t leafSize, uint32_t trees) {
    std::srand(1);
    ClusteringForest forest(table.store, kFunctions, branching, leafSize, trees);
    add(forest, idRange(0, count), 1);
    add(forest, {count}, 1);
    EXPECT_EQ(nearest(forest, table[1]), (Found{1, 0}));
    EXPECT_NE(nearest(forest, table[count]).id, count) << "a built pair takes no more";
    return idsMet(forest, table[1]).size();
  };
  EXPECT_EQ(metOf(9, 4, 8, 1), 9u);
  // Each tree holds all nine ids, and idsMet keeps repeats, so three trees give 27.
  EXPECT_EQ(metOf(9, 4, 8, 3), 27u);
  EXPECT_LT(metOf(10, 2, 8, 1), 10u);
  EXPECT_LT(metOf(399, 4, 8, 1), 50u);
  // Degenerate settings still end.
  EXPECT_EQ(metOf(50, 0, 0, 0), 50u);
  EXPECT_EQ(metOf(50, kNoId, 1, 1), 50u);
}

TEST(ClusteringForest, KeepsIdenticalDescriptorsInOneLeaf) {
  // A largest value of 0 makes all rows equal, so no split can part them, though 40 exceeds the
  // leaf size of 8.
  const auto table = Table<>::random(40, kLength, 0);
  ClusteringForest forest(table.store, kFunctions, 4, 8, 1);
  add(forest, idRange(0, 40));
  EXPECT_EQ(idsMet(forest, table[0]), idRange(0, 40));
}

}  // namespace
}  // namespace vopa::test
