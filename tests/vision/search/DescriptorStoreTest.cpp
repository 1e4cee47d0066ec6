#include "vision/search/DescriptorStore.h"

#include <gtest/gtest.h>

#include "support/LogCapture.h"

namespace vopa {
namespace {

TEST(DescriptorStore, TakesRunsFromTheLastAndThenGrows) {
  DescriptorStore store(4, 2);
  EXPECT_EQ(store.add(7, 3), 4u);
  EXPECT_EQ(store.add(8, 4), 0u);
  EXPECT_EQ(store.add(9, 0), 8u);
  EXPECT_EQ(store.size(), 7u);
  EXPECT_EQ(store.end(7) - store.begin(7), 3);
  EXPECT_EQ(store.begin(7), store.descriptorAt(4));
  EXPECT_EQ(store.frameIdOf(6), 7u);
  EXPECT_EQ(store.keypointIndexOf(6), 2u);

  store.remove(8);
  store.clear();
  EXPECT_EQ(store.size(), 0u);
  EXPECT_EQ(store.capacity(), 3u);
  EXPECT_EQ(store.add(1, 1), 8u);
  EXPECT_EQ(store.add(2, 1), 4u);
}

TEST(DescriptorStore, LeavesNoDanglingSlots) {
  const uint8_t byte = 0;
  DescriptorStore store(4, 3);
  const uint32_t first = store.add(7, 2);
  const uint32_t second = store.add(8, 1);
  store.begin(7)[1] = store.begin(8)[0] = &byte;

  store.remove(7);
  store.remove(99);
  EXPECT_FALSE(store.contains(7));
  EXPECT_EQ(store.begin(7), nullptr);
  EXPECT_EQ(store.end(7), nullptr);
  EXPECT_EQ(*store.descriptorAt(first + 1), nullptr);
  EXPECT_EQ(*store.descriptorAt(second), &byte);
  EXPECT_EQ(store.frameIdOf(first), 7u);
  EXPECT_EQ(store.add(9, 2), first);

  store.clear();
  EXPECT_EQ(*store.descriptorAt(second), nullptr);
  EXPECT_EQ(*store.descriptorAt(12), nullptr);
  EXPECT_EQ(store.frameIdOf(12), kNoId);
}

TEST(DescriptorStore, RefusesAnOverlongRunAndAStoredFrame) {
  test::LogCapture log;
  DescriptorStore store(4, 2);
  EXPECT_EQ(store.add(1, 5), kNoId);
  EXPECT_EQ(store.add(1, 4), 4u);
  EXPECT_EQ(store.add(1, 1), kNoId);
  EXPECT_EQ(log.errorCount(), 2);
  EXPECT_EQ(store.size(), 4u);
  EXPECT_EQ(store.add(2, 1), 0u);
}

}  // namespace
}  // namespace vopa
