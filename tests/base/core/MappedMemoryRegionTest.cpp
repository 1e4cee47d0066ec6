/*
 * Maps pieces of a temporary file of 10,000 random bytes and compares them with the known content.
 * The fixture makes the file anew for each test and captures the log, where successes and refusals
 * are counted. A region that could not be mapped has null data, which bytesOf() turns into
 * "invalid".
 */
#include "base/core/MappedMemoryRegion.h"

#include <gtest/gtest.h>

#include "support/LogCapture.h"
#include "support/Random.h"
#include "support/TemporaryFile.h"

namespace vopa {
namespace {

using Mode = MappedMemoryRegion::Mode;

class MappedRegion : public testing::Test {
 protected:
  MappedMemoryRegion map(Mode mode, uint64_t offset, uint64_t length, void* address = nullptr) {
    return {file.path(), 0, mode, offset, length, address};
  }

  static std::string bytesOf(const MappedMemoryRegion& region) {
    return region.data() ? std::string(static_cast<char*>(region.data()), region.size())
                         : "invalid";
  }

  // The members build on one another in this order: the noise fills the content, which fills the
  // file.
  const std::vector<uint8_t> noise = test::Random(1).bytes(10'000);
  std::string content{noise.begin(), noise.end()};
  const test::TemporaryFile file{content};
  test::LogCapture log;
};

TEST_F(MappedRegion, MapsFromAnyOffset) {
  EXPECT_EQ(bytesOf(map(Mode::kReadOnly, 5000, 100)), content.substr(5000, 100));
  // A length of 0 maps everything from the offset to the end.
  EXPECT_EQ(bytesOf(map(Mode::kReadOnly, 1000, 0)), content.substr(1000));
  EXPECT_EQ(bytesOf(map(Mode::kReadOnly, 9999, 1)), content.substr(9999));
  EXPECT_EQ(log.count("MappedMemoryRegion: mmap at adress 0x"), 3);
}

TEST_F(MappedRegion, OnlySharedWritesReachTheFile) {
  // Each region is a temporary that is unmapped at the end of its statement, before the file is
  // read back.
  ++*static_cast<uint8_t*>(map(Mode::kCopyOnWrite, 4097, 1).data());
  ++*static_cast<uint8_t*>(map(Mode::kReadWrite, 5000, 1).data());
  ++content[5000];
  EXPECT_EQ(file.content(), content);
}

TEST_F(MappedRegion, LandsOnTheWantedAddressOrNowhere) {
  void* address = nullptr;
  {
    const MappedMemoryRegion first = map(Mode::kReadOnly, 5000, 100);
    address = first.data();
    // The first region still occupies the address, so this must fail rather than land elsewhere.
    // Once the block has ended, the same request succeeds.
    EXPECT_EQ(map(Mode::kReadOnly, 5000, 100, address).data(), nullptr);
    EXPECT_TRUE(log.contains("mmap failed at adress 0x"));
  }
  EXPECT_EQ(map(Mode::kReadOnly, 5000, 100, address).data(), address);
}

TEST_F(MappedRegion, RefusesWhatItCannotMap) {
  // The first two ranges end one byte too far, and the next two start where nothing is left. In
  // the last two, offset plus length wraps around to 1, which a plain comparison of the sum with
  // the file size would let pass.
  const std::pair<uint64_t, uint64_t> ranges[] = {{0, 10'001}, {9999, 2},       {10'000, 0},
                                                  {20'000, 0}, {2, UINT64_MAX}, {UINT64_MAX, 2}};
  for (const auto& [offset, length] : ranges) {
    EXPECT_EQ(map(Mode::kReadWrite, offset, length).data(), nullptr) << offset << "+" << length;
  }
  // The range is valid here, so the mode alone causes the refusal.
  EXPECT_EQ(map(Mode{7}, 0, 1).data(), nullptr);
  EXPECT_EQ(log.count("MappedMemoryRegion: mmap failed at adress "), 7);

  const std::string missing = file.path() + "-missing";
  EXPECT_EQ(MappedMemoryRegion(missing, 0, Mode::kReadOnly, 0, 0).data(), nullptr);
  EXPECT_TRUE(log.contains("Faled file open " + missing));
  // Six ranges, one mode and the missing file make 8.
  EXPECT_EQ(log.count("INFO MappedMemoryManagerImpl.cpp("), 8);
}

}  // namespace
}  // namespace vopa
