#include "base/core/memory.h"

#include <gtest/gtest.h>

#include <cstring>

#include "base/core/RefPtr.h"
#include "support/LogCapture.h"

// A refused allocation is to come back as null under the sanitizers too.
#pragma GCC visibility push(default)
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
extern "C" const char* __tsan_default_options() { return "allocator_may_return_null=1"; }
#pragma GCC visibility pop

namespace vopa {
namespace {

bool isAligned(const void* block) { return reinterpret_cast<uintptr_t>(block) % 64 == 0; }

TEST(AlignedMemory, GrowsAndKeepsItsBytes) {
  EXPECT_EQ(alignedMalloc(0), nullptr);
  void* block = aligned_realloc(nullptr, 0, 6);
  ASSERT_TRUE(block && isAligned(block));
  std::memcpy(block, "bytes", 6);
  EXPECT_EQ(aligned_realloc(block, 6, 6), block);
  EXPECT_EQ(aligned_realloc(block, 6, 2), block);

  const AlignedPtr<char> grown(static_cast<char*>(aligned_realloc(block, 6, 1000)));
  EXPECT_TRUE(isAligned(grown.get()));
  EXPECT_STREQ(grown.get(), "bytes");
}

TEST(AlignedMemory, AFailedGrowthLeavesTheOldBlock) {
  const test::LogCapture log;
  const AlignedPtr<char> block(static_cast<char*>(alignedMalloc(6)));
  std::memcpy(block.get(), "bytes", 6);
  EXPECT_EQ(aligned_realloc(block.get(), 6, size_t{1} << 62), nullptr);
  EXPECT_STREQ(block.get(), "bytes");
  EXPECT_TRUE(log.contains("aligned_realloc: Memory allocation failed 4611686018427387904 bytes"));
}

TEST(RefPtr, TheLastHolderDeletes) {
  struct Counted : RefCounted {
    std::shared_ptr<int> alive = std::make_shared<int>();
  };
  RefPtr<Counted> first = makeRef<Counted>();
  const std::weak_ptr<int> alive = first->alive;
  RefPtr<const RefCounted> second = first;
  EXPECT_EQ(makeRef<Counted>(*first)->refCount(), 1u);

  RefPtr<Counted> moved = std::move(first);
  EXPECT_EQ(second->refCount(), 2u);
  moved.reset();
  EXPECT_FALSE(alive.expired());
  second = nullptr;
  EXPECT_TRUE(alive.expired());
}

}  // namespace
}  // namespace vopa
