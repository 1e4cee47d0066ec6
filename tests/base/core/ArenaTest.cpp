/*
 * Checks the arena functions, which hand out blocks to an owner known by its address. An owner
 * reserves a budget, allocates from it and gives its chunks back when it is released or destroyed.
 * Chunks given back can serve later owners, so the tests share that stock and their budgets must
 * not disturb each other.
 */
#include "base/core/Arena.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/Random.h"

namespace vopa {
namespace {

char* allocate(const void* owner, uint32_t size) {
  return static_cast<char*>(arenaAllocate(owner, size));
}

/// The start of a chunk that an arena of that budget took and gave back.
char* borrowChunk(uint32_t budget) {
  // The owner ends with this function, so the pointer returned is good for comparing addresses but
  // not for access.
  const ArenaOwner owner;
  arenaReserve(&owner, budget);
  return allocate(&owner, 1);
}

TEST(Arena, BlocksFollowEachOtherInStepsOfFourUntilTheBudgetIsSpent) {
  const ArenaOwner owner;
  arenaReserve(&owner, 1);
  arenaReserve(&owner, 100'000);
  char* first = allocate(&owner, 10);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(allocate(&owner, 1), first + 12);
  arenaReserve(&owner, 0);
  // 10 bytes take 12 and 1 byte takes 4, which leaves exactly 100,000 - 16. The reserve of 0 must
  // not have cost any of it.
  EXPECT_EQ(allocate(&owner, 100'000 - 16), first + 16);
  EXPECT_NE(allocate(&owner, 4), nullptr);
}

TEST(Arena, RefusesUnknownOwnersAndImpossibleSizes) {
  std::optional<ArenaOwner> owner(std::in_place);
  // Serves as a mere key, and is still used as one after the owner is gone.
  const void* key = &*owner;
  EXPECT_EQ(allocate(key, 4), nullptr);
  arenaReserve(key, 0xFFFFFFFF);
  // 0x7FFFFFFD is the smallest size that rounds up to 0x80000000 in steps of four; 0xFFFFFFFF
  // would wrap to 0.
  for (const uint32_t size : {0u, 0x7FFFFFFDu, 0x80000000u, 0xFFFFFFFFu}) {
    EXPECT_EQ(allocate(key, size), nullptr) << size;
  }
  EXPECT_NE(allocate(key, 4), nullptr);

  owner.reset();
  EXPECT_EQ(allocate(key, 4), nullptr);
  arenaRelease(key);
}

TEST(Arena, ReusesTheSmallestReleasedChunkOfTheSameBin) {
  // All but the last size lie in the bin from 264,192 to 528,383, which no other test uses.
  char* small = borrowChunk(300'000);
  char* large = borrowChunk(528'383);
  EXPECT_NE(large, small);
  EXPECT_EQ(borrowChunk(264'192), small);
  EXPECT_EQ(borrowChunk(300'000), small);
  EXPECT_EQ(borrowChunk(300'001), large);
  // The small chunk would be large enough, but one byte less belongs to the bin below.
  EXPECT_NE(borrowChunk(264'191), small);
}

TEST(Arena, BlocksNeverOverlap) {
  test::Random random(1);
  const ArenaOwner owners[3];
  for (const uint32_t budget : {0u, 1001u, 4'227'072u, 5000u}) {
    for (const ArenaOwner& owner : owners) arenaReserve(&owner, budget);
    std::vector<std::pair<char*, std::string>> blocks;
    for (int i = 0; i < 250; ++i) {
      // The 250 fill characters all differ, so a block overwritten by another shows in the final
      // comparison.
      const std::string content(random.integer(1, 600), static_cast<char>(i));
      char* block = allocate(&owners[random.integer(0, 2)], content.size());
      content.copy(block, content.size());
      blocks.emplace_back(block, content);
    }
    for (const auto& [block, content] : blocks)
      ASSERT_EQ(std::string(block, content.size()), content);
    for (const ArenaOwner& owner : owners) arenaRelease(&owner);
  }
}

}  // namespace
}  // namespace vopa
