/*
 * Checks the kd-tree forests against brute force, against sets of ids and against trees worked out
 * by hand. The typed suite runs one test body for each of the four forests and lets the type pick
 * the expected value where they differ. ByteForests runs the three for bytes side by side on the
 * same rows, and the tests at the end deal with one class each. Forests look descriptors up in the
 * table's store by id, so dropping a row changes later searches.
 */
#include <set>

#include "forests.h"
#include "support/LogCapture.h"

namespace vopa::test {
namespace {

template <class ForestType>
class AnyKdForest : public testing::Test {};
TYPED_TEST_SUITE(AnyKdForest, KdForests);

TYPED_TEST(AnyKdForest, EqualsBruteForceWithoutLimits) {
  using Element = ElementOf<TypeParam>;
  // Byte distances enter the heap divided by 65025, the square of 255, and float distances as they
  // are.
  constexpr float kHeapUnit = std::is_same_v<Element, float> ? 1 : 65025;
  for (const auto& [count, length] : {std::pair(1200u, 16), {150u, 7}, {60u, 255}}) {
    const auto table = Table<Element>::random(count + 20, length);
    TypeParam forest(table.store, table.length());
    add(forest, idRange(0, count));
    for (const uint32_t query : idRange(count, count + 20)) {
      std::vector<float> distances;
      for (const uint32_t id : idRange(0, count)) distances.push_back(table.distance(query, id));
      std::sort(distances.begin(), distances.end());

      // The search has to empty this list itself, so it starts with an id that must be gone
      // afterwards.
      Ids setAside{1};
      Found best{kNoId, kAnyDistance};
      EXPECT_EQ(forest.searchCandidates(table[query], 0, 0, kAllChecks, setAside, best.id,
                                        best.radius, kAnyDistance),
                count);
      EXPECT_EQ(setAside, Ids());
      EXPECT_EQ(best.radius, distances[0]);
      EXPECT_EQ(table.distance(query, best.id), distances[0]);
      EXPECT_EQ(table.distance(query, nearest(forest, table[query]).id), distances[0]);

      KnnHeap heap(5);
      forest.nearestK(table[query], 0, 0, 1, kAllChecks, heap);
      EXPECT_EQ(heap.worst, distances[4] / kHeapUnit);
    }
  }
}

TYPED_TEST(AnyKdForest, FollowsRandomChangesLikeASet) {
  // So few different descriptors that lists and chains abound.
  constexpr uint32_t kIds = 240;
  // Three elements from 0 to 4 allow 5 * 5 * 5 = 125 different rows, so many of the 240 ids must
  // share one.
  const auto table = Table<ElementOf<TypeParam>>::random(kIds, 3, 4);
  TypeParam forest(table.store, table.length());
  std::array<std::set<uint32_t>, 2> held;
  Random random(3);
  for (int step = 0; step < 400; ++step) {
    const uint32_t group = random.integer(0, 1);
    const int action = random.integer(0, 19);
    if (action < 11) {
      Ids ids;
      for (int i = random.integer(0, action < 6 ? 3 : 40); i > 0; --i) {
        // Group 0 gets the even ids and group 1 the odd ones, so merging the two sets below yields
        // each id once, as the forest should report them.
        const uint32_t id = 2 * random.integer(0, kIds / 2 - 1) + group;
        if (held[group].insert(id).second) ids.push_back(id);
      }
      add(forest, ids, group, 0, action % 3 == 0 ? 2 : Forest::kFullDepth);
    } else if (action < 17) {
      const uint32_t first = random.integer(0, kIds);
      const uint32_t end = first + random.integer(0, 120);
      forest.removeIds(group, first, end);
      held[group].erase(held[group].lower_bound(first), held[group].lower_bound(end));
    } else if (action < 19) {
      forest.optimize();
    } else {
      forest.clearGroup(group);
      held[group].clear();
    }

    Ids all;
    std::merge(held[0].begin(), held[0].end(), held[1].begin(), held[1].end(),
               std::back_inserter(all));
    ASSERT_EQ(idsMet(forest, table[0]), all) << "step " << step;
    // A radius of 1 admits only distance 0, and the single check means that the first descent must
    // already reach a leaf with an equal descriptor.
    for (const uint32_t id : held[group]) {
      Found best{kNoId, 1};
      forest.nearest(table[id], 0, group, 1, 1, best.id, best.radius);
      ASSERT_EQ(best.radius, 0) << "step " << step;
    }
    // Loading checks every link, and that nothing is both used and free.
    ASSERT_TRUE(load(forest, saved(forest))) << "step " << step;
  }
}

TYPED_TEST(AnyKdForest, CopesWithDescriptorsThatHaveGone) {
  LogCapture log;
  auto table = Table<ElementOf<TypeParam>>::random(12, 4);
  TypeParam forest(table.store, table.length());
  add(forest, idRange(0, 8));
  for (const uint32_t id : {2, 5, 9}) table.drop(id);
  // A tree that is already built reports the missing row 9 as a failure but takes 8 and 10 all the
  // same.
  EXPECT_FALSE(tryAdd(forest, {8, 9, 10}));
  EXPECT_EQ(log.errorCount(), 1);
  forest.removeIds(0, 5, 7);

  Ids setAside;
  Found best{kNoId, kAnyDistance};
  // Of the ten ids taken, 5 and 6 have been removed. Of the eight left, 2 has no descriptor and is
  // set aside, and seven are compared.
  EXPECT_EQ(forest.searchCandidates(table[10], 0, 0, 99, setAside, best.id, best.radius, 1e9f), 7u);
  EXPECT_EQ(setAside, Ids{2});
  EXPECT_EQ(best, (Found{10, 0}));
}

TYPED_TEST(AnyKdForest, SpendsNoMoreThanItsChecks) {
  const auto table = Table<ElementOf<TypeParam>>::random(65, 8);
  TypeParam forest(table.store, table.length());
  add(forest, idRange(0, 64));
  for (const int32_t checks : {-3, 0, 1, 2, 7}) {
    const auto expected = static_cast<size_t>(std::max(checks, 1));
    Ids setAside;
    Found best{kNoId, kAnyDistance};
    EXPECT_EQ(
        forest.searchCandidates(table[64], 0, 0, checks, setAside, best.id, best.radius, 1e9f),
        expected);
    EXPECT_EQ(idsMet(forest, table[64], checks).size(), expected);
  }
}

TYPED_TEST(AnyKdForest, SeedsOnlyAsManyTreesAsItHasChecks) {
  // One descriptor in each of more groups than a byte can count, all alike.
  const auto table = Table<ElementOf<TypeParam>>::random(300, 2, 0);
  TypeParam forest(table.store, table.length());
  for (const uint32_t id : idRange(0, 300)) add(forest, {id}, id);
  EXPECT_EQ(idsMet(forest, table[0], 10), idRange(0, 10));
  EXPECT_EQ(idsMet(forest, table[0]), idRange(0, 300));
  // Ten checks queue the roots of groups 0 to 9, and the search starts at index 10 / 2 = 5. The
  // others are equally near, which does not replace a match.
  EXPECT_EQ(nearest(forest, table[0], 1, 10).id, 5u) << "the middle of the queue comes first";
}

TYPED_TEST(AnyKdForest, FindsNothingInAComponentWithoutLength) {
  const auto table = Table<ElementOf<TypeParam>>::random(5, 4);
  // Without lengths there is one component of length 0. It takes ids, but they cannot be found
  // until an add brings a length.
  TypeParam forest(table.store, {});
  add(forest, idRange(0, 4));
  EXPECT_EQ(nearest(forest, table[1]).id, kNoId);
  EXPECT_EQ(forest.findLeaf(table[1], 0, 0), kNoId);
  add(forest, {4}, 0, 0, Forest::kFullDepth, 4);
  EXPECT_EQ(nearest(forest, table[1]), (Found{1, 0}));

  forest.clearGroup(0);
  add(forest, {}, 0, 0, Forest::kFullDepth, 3);
  EXPECT_EQ(forest.componentLength(0), (std::is_same_v<TypeParam, PackedKDForestB> ? 4 : 3));
}

TYPED_TEST(AnyKdForest, NeverCutsOffAnElementThatItSplitsBy) {
  // The packed forest keeps its first length, so it has nothing to refuse.
  constexpr bool kKeepsLength = std::is_same_v<TypeParam, PackedKDForestB>;
  LogCapture log;
  // The root splits by element 0, its upper child by element 2.
  const Table<ElementOf<TypeParam>> table(
      {{0, 0, 0, 0}, {0, 0, 0, 0}, {200, 0, 0, 0}, {200, 0, 9, 0}, {50, 0, 0, 0}});
  TypeParam forest(table.store, table.lengths);
  add(forest, idRange(0, 4), 1);
  // Length 2 would cut off element 2, by which group 1 splits. A refused call adds no group, so
  // the size stays 1 * 2 + 1 = 3; otherwise it grows to 2 * 2 + 1 = 5.
  EXPECT_EQ(tryAdd(forest, {4}, 2, 0, Forest::kFullDepth, 2), kKeepsLength);
  EXPECT_EQ(log.errorCount(), kKeepsLength ? 0 : 1);
  EXPECT_EQ(forest.componentLength(0), 4);
  EXPECT_EQ(forest.size(), kKeepsLength ? 5u : 3u);

  add(forest, {4}, 0, 1, Forest::kFullDepth, 1);
  add(forest, {4}, 0, 0, Forest::kFullDepth, 3);
  EXPECT_EQ(forest.componentLength(0), kKeepsLength ? 4 : 3);
  EXPECT_TRUE(load(forest, saved(forest)));
}

/// The three forests for bytes, which differ in small ways.
struct ByteForests : testing::Test {
  Table<> table{{{0}, {0}, {0}, {10}, {20}, {30}, {255}}};
  PointerlessKDForestB pointerless{table.store, table.length()};
  PackedKDForestB packed{table.store, table.length()};
  PlainKDForestByte plain{table.store, table.length()};

  void addToAll(const Ids& ids, uint32_t group = 0) {
    for (Forest* forest : all()) add(*forest, ids, group);
  }
  std::array<Forest*, 3> all() { return {&pointerless, &packed, &plain}; }
};

TEST_F(ByteForests, TheRadiusIsExclusiveAndOnlyTheImplicitOnesRoundIt) {
  addToAll({3});
  for (const Forest* forest : all()) {
    // Distance 100 is not below a radius of 100. The pointerless and packed forests turn 100.5 and
    // 5.5 into the next whole number and hand that back even without a match.
    EXPECT_EQ(nearest(*forest, table[0], 100), (Found{kNoId, 100}));
    EXPECT_EQ(nearest(*forest, table[0], 100.5f), (Found{3, 100}));
    EXPECT_EQ(nearest(*forest, table[0], 5.5f), (Found{kNoId, forest == &plain ? 5.5f : 6}));

    Ids setAside;
    Found best{kNoId, kAnyDistance};
    EXPECT_EQ(forest->searchCandidates(table[3], 0, 0, 5, setAside, best.id, best.radius, 0.5f),
              forest == &plain ? 1u : 0u);
  }
}

TEST_F(ByteForests, EmptyTreesCostChecksInSomeSearches) {
  addToAll({3}, 0);
  addToAll({4}, 1);
  for (Forest* forest : all()) {
    forest->clearGroup(0);
    // The packed forest spends its single check on the empty group 0 and does not get to id 4. In
    // nearestK the pointerless one does the same.
    EXPECT_EQ(nearest(*forest, table[4], 1, 1).id, forest == &packed ? kNoId : 4);
    EXPECT_EQ(idsMet(*forest, table[4], 1), forest == &plain ? Ids{4} : Ids());
  }
}

TEST_F(ByteForests, NearestKCountsIdsExceptInThePackedForest) {
  addToAll({0, 1, 2, 3});
  for (const Forest* forest : all()) {
    // Two checks cover both leaves of the packed forest, 3 + 1 ids. The others count each id but
    // finish a leaf once begun, so they meet 3.
    EXPECT_EQ(idsMet(*forest, table[0], 2), idRange(0, forest == &packed ? 4 : 3));
  }
}

TEST_F(ByteForests, OnlyThePlainForestResetsTheHeap) {
  addToAll({0, 3, 6});
  for (const Forest* forest : all()) {
    // The limit of 1 equals 65025 in squared bytes. Id 6 is exactly 255 * 255 away and so stays
    // out, while id 3 enters at 100 / 65025.
    KnnHeap heap(4, 1);
    heap.push(0.5f, 99);
    forest->nearestK(table[0], 0, 0, 1, 10, heap);
    EXPECT_EQ(sortedIds(heap), forest == &plain ? (Ids{0, 3}) : (Ids{0, 3, 99}));
  }
}

TEST_F(ByteForests, TheFirstBranchOfADescentDisplacesAQueuedRoot) {
  addToAll({0}, 0);
  addToAll({4, 5}, 1);
  for (const Forest* forest : all()) {
    // The search begins at the middle root, group 1, and reaches id 4 at 20 * 20 = 400. With two
    // checks the branch towards id 5 then displaces the root of group 0, so the exact match is
    // missed; a third check keeps both.
    EXPECT_EQ(nearest(*forest, table[0], 9104, 2), (Found{4, 400}));
    EXPECT_EQ(nearest(*forest, table[0], 9104, 3), (Found{0, 0}));
  }
}

TEST_F(ByteForests, EachHasItsOwnCodesForLeaves) {
  addToAll({3, 4}, 2);
  const auto codes = [&](uint32_t group) {
    Ids result;
    for (const Forest* forest : all()) result.push_back(forest->findLeaf(table[6], 0, group));
    return result;
  };
  // The pointerless code equals group * 2^24 plus a position, which is -1 for an empty tree:
  // 0x01000000 - 1 = 0x00FFFFFF. The packed forest still has a code for group 1, a gap below group
  // 2, but none for group 3.
  EXPECT_EQ(codes(2), (Ids{0x02000003, 3, 2}));
  EXPECT_EQ(codes(1), (Ids{0x00FFFFFF, 1, kNoId}));
  EXPECT_EQ(codes(3), (Ids{0x02FFFFFF, kNoId, kNoId}));

  for (const Forest* forest : all()) {
    Ids setAside{7};
    Found best{kNoId, kAnyDistance};
    EXPECT_EQ(forest->searchCandidates(table[3], 0, 3, 5, setAside, best.id, best.radius, 9), 0u);
    EXPECT_EQ(setAside, forest == &plain ? Ids{7} : Ids());
  }
}

TEST_F(ByteForests, PoolsRefuseToOutgrowTheirIndices) {
  LogCapture log;
  // All entries are id 0, so only their number is at fault. tryAdd is avoided because it would
  // copy the long list.
  Ids ids((1 << 24) + 1);
  EXPECT_FALSE(pointerless.add(ids, 0, 0, Forest::kFullDepth, 0));
  EXPECT_FALSE(packed.add(ids, 0, 0, Forest::kFullDepth, 0));
  EXPECT_EQ(log.errorCount(), 2);
}

TEST(PointerlessKDForestB, RecallsNoisyDescriptorsWithTenChecks) {
  constexpr uint32_t kCount = 600;
  const auto table = Table<>::random(kCount, 16);
  PointerlessKDForestB forest(table.store, table.length());
  add(forest, idRange(0, kCount));
  Random random(5);
  uint32_t recalled = 0;
  for (const uint32_t id : idRange(0, kCount)) {
    std::vector<uint8_t> noisy = table.rows[id];
    for (uint8_t& byte : noisy) byte = std::clamp(byte + random.integer(-8, 8), 0, 255);
    // Noise adds at most 16 * 8 * 8 = 1024 to the distance, well below 9104, so the radius never
    // shuts out the right id.
    recalled += nearest(forest, Value(noisy), 9104, 10).id == id;
  }
  RecordProperty("recalled", static_cast<int>(recalled));
  EXPECT_GE(recalled, kCount * 99 / 100);
}

TEST(PackedKDForestB, OptimizeMovesOverflowIntoTheTree) {
  auto table = Table<>::random(64, 8);
  PackedKDForestB forest(table.store, table.length());
  const auto leafCount = [&] {
    std::set<uint32_t> leaves;
    for (const uint32_t id : idRange(1, 64)) leaves.insert(forest.findLeaf(table[id], 0, 0));
    return leaves.size();
  };
  // A missing descriptor makes one list of all, in a tree that has room for each.
  table.drop(0);
  add(forest, idRange(0, 64));
  forest.optimize();
  EXPECT_EQ(leafCount(), 1u);
  forest.removeIds(0, 0, 1);
  forest.optimize();
  EXPECT_EQ(leafCount(), 63u);

  // A tree made for one id has room for no more.
  forest.clearGroup(0);
  add(forest, {1});
  add(forest, idRange(2, 64));
  EXPECT_EQ(leafCount(), 1u);
  forest.optimize();
  EXPECT_EQ(leafCount(), 63u);
}

TEST(PackedKDForestB, ReusesEveryOverflowNode) {
  const auto table = Table<>::random(200, 2, 5);
  PackedKDForestB forest(table.store, table.length());
  size_t firstSize = 0;
  for (int round = 0; round < 20; ++round) {
    add(forest, {0});
    add(forest, idRange(1, 200));
    if (round % 2 == 0) forest.removeIds(0, 50, 150);
    forest.clearGroup(0);
    // Freed pairs may stay apart as two singles, so count what is free, not the pool's size.
    const std::string bytes = saved(forest);
    size_t position = 18;
    const auto nextCount = [&](size_t recordSize) {
      uint32_t count = 0;
      std::memcpy(&count, &bytes[position], 4);
      // An empty array is just its count. Otherwise the records start at the first multiple of 8
      // beyond the end of the count: a count at 18 ends at 22, and its records start at 24.
      position = count == 0 ? position + 4 : (position + 4) / 8 * 8 + 8 + count * recordSize;
      return count;
    };
    // The three counts must be read in this order, as each call moves the position on. After
    // clearGroup every node has to be free.
    const uint32_t nodes = nextCount(8);
    const uint32_t freePairs = nextCount(4);
    EXPECT_EQ(2 * freePairs + nextCount(4), nodes);
    if (round == 0) firstSize = nodes;
    EXPECT_LE(nodes, 2 * firstSize);
  }
}

TEST(PlainKDForest, CountsItsCapacityButDoesNotDependOnIt) {
  const auto table = Table<>::random(50, 4);
  PlainKDForestByte forest(table.store, table.lengths);
  forest.reserve(1);
  EXPECT_EQ(forest.capacity(), 2u);
  add(forest, idRange(0, 50));
  forest.reserve(0xFFFFFFFF);
  forest.removeIds(0, 0, 5);
  // Each removed id lowers the capacity by one, here to 0xFFFFFFFF - 5, but it stops at 0 below
  // instead of wrapping.
  EXPECT_EQ(forest.capacity(), 0xFFFFFFFAu);

  forest.clear();
  add(forest, idRange(0, 50));
  forest.removeIds(0, 0, 5);
  EXPECT_EQ(forest.capacity(), 0u);
  EXPECT_EQ(idsMet(forest, table[0]), idRange(5, 50));
}

TEST(PlainKDForest, SplitsAsDeepAsEachAddAllows) {
  using Means = std::vector<std::vector<uint8_t>>;
  Table<> table({{0, 10}, {1, 20}, {100, 0}, {200, 0}});
  PlainKDForestByte forest(table.store, table.length());
  const auto means = [&] { return forest.collectLeafMeans(forest.root(0, 0), 2); };
  EXPECT_EQ(means(), Means());
  add(forest, idRange(0, 4), 0, 0, 0);
  // Means are cut to whole numbers: 301 / 4 = 75.25 gives 75, and 30 / 4 = 7.5 gives 7.
  EXPECT_EQ(means(), (Means{{75, 7}}));
  add(forest, {}, 0, 0, 1);
  EXPECT_EQ(means(), (Means{{0, 15}, {150, 0}}));
  table.drop(3);
  add(forest, {});
  EXPECT_EQ(means(), (Means{{0, 10}, {1, 20}, {100, 0}}));
  forest.clearGroup(0);
  EXPECT_EQ(means(), (Means{{0, 0}}));
}

TEST(PlainKDForest, FreesALongChainWithoutRecursion) {
  const auto table = Table<>::random(1, 1);
  PlainKDForestByte forest(table.store, table.length());
  // Depth 0 forbids splitting, so a million entries of id 0 hang in one leaf, and freeing them
  // recursively would need a stack frame for each.
  add(forest, Ids(1'000'000), 0, 0, 0);
  forest.clearGroup(0);
  EXPECT_EQ(idsMet(forest, table[0]), Ids());
}

TEST(PlainKDForestFloat, ScalesTheRadiusOfNearest) {
  const Table<float> table({{3e4f, 0.5f}, {3e4f, 0.5f}, {0, 0.5f}});
  PlainKDForestFloat forest(table.store, table.length());
  add(forest, {0, 1});
  EXPECT_EQ(nearest(forest, table[2], 9), (Found{kNoId, 9}));
  // Distances are reported in units of 1e8: 3e4 squared is 9e8, hence 9, which a radius of 9
  // excludes.
  EXPECT_EQ(nearest(forest, table[2], 10), (Found{0, 9}));
  EXPECT_EQ(forest.collectLeafMeans(forest.root(0, 0), 2),
            (std::vector<std::vector<float>>{{3e4f, 0.5f}}));

  add(forest, {}, 1, 0, Forest::kFullDepth, 1);
  EXPECT_EQ(forest.componentLength(0), 2) << "a pair without a tree takes no length";
}

}  // namespace
}  // namespace vopa::test
