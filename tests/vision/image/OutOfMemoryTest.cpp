/*
 * Makes an allocation fail in the middle of a copy before writing, and checks that the image still
 * has its pixels.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/core/FailingAllocation.h"
#include "support/Images.h"
#include "support/Random.h"
#include "vision/image/Image.h"

namespace vopa::test {
namespace {

TEST(OutOfMemoryTest, AnImageKeepsItsPixelsWhenTheyCannotBeCopiedForWriting) {
  const std::vector<uint8_t> pixels = Random(1).bytes(12);
  const ImagePtr image = Image::create(pixels.data(), 4, 3, media::FORMAT_GRAY8);
  const ImagePtr twin = blankImage(4, 3, media::FORMAT_GRAY8);
  // Sharing is what forces writableData() to allocate; a sole owner would write in place and the
  // failure would never be met.
  twin->shareBuffer(image.get());
  {
    const FailingAllocation allocation(/*successes=*/1);  // The buffer's record, but not its bytes.
    EXPECT_EQ(image->writableData(), nullptr);
  }
  ASSERT_NE(image->data(), nullptr);
  EXPECT_EQ(bytesOf(*image), pixels);
  EXPECT_NE(image->writableData(), twin->data());
}

}  // namespace
}  // namespace vopa::test
