#include "vision/search/BoundedHeap.h"

#include <gtest/gtest.h>

#include <vector>

#include "vision/search/KnnHeap.h"

namespace vopa {
namespace {

using Heap = BoundedHeap<KnnHeap::Entry>;
using Ids = std::vector<uint32_t>;

Ids idsOf(const Heap& heap) {
  Ids ids;
  for (const KnnHeap::Entry& entry : heap) ids.push_back(entry.id);
  return ids;
}

TEST(BoundedHeap, OrdersEqualEntriesInItsOwnFixedWay) {
  Heap heap;
  for (uint32_t id = 0; id < 5; ++id) heap.push({1, id}, 5);
  heap.push({1, 5}, 5);
  EXPECT_EQ(idsOf(heap), (Ids{5, 1, 2, 3, 4}));
  heap.push({0, 6}, 5);
  EXPECT_EQ(idsOf(heap), (Ids{1, 3, 2, 6, 4}));

  Ids popped;
  while (!heap.empty()) popped.push_back(heap.popSmallest().id);
  EXPECT_EQ(popped, (Ids{6, 2, 3, 4, 1}));
}

TEST(KnnHeap, KeepsTheNearestAndRefusesATie) {
  KnnHeap heap(3, 10);
  for (const uint32_t distance : {5, 1, 4, 2}) heap.push(static_cast<float>(distance), distance);
  EXPECT_EQ(idsOf(heap.entries), (Ids{4, 1, 2}));
  EXPECT_EQ(heap.worst, 4);
  EXPECT_FALSE(heap.push(4, 9));
  EXPECT_TRUE(heap.push(3, 3));
  EXPECT_EQ(heap.worst, 3);

  for (const int32_t k : {0, -1}) EXPECT_FALSE(KnnHeap(k).push(1, 1));
}

}  // namespace
}  // namespace vopa
