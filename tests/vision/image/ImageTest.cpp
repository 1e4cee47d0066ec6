/*
 * Covers who owns an image's pixels and when they are copied: wrapping borrows them, creating and
 * cloning copy them, and sharing defers the copy until someone writes. It also covers images that
 * can't have pixels, the growth of the buffer underneath, and the counting of pyramid levels,
 * which needs only a size.
 */
#include "vision/image/Image.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "support/Images.h"
#include "support/Random.h"

namespace vopa {
namespace {

using namespace media;
using test::bytesOf;

TEST(ImageTest, CreateAndCloneCopyWhereWrapBorrows) {
  std::vector<uint8_t> pixels = test::Random(1).bytes(bufferSize(FORMAT_YUV420SP, 5, 3));
  const ImagePtr wrapped = Image::wrap(pixels.data(), 5, 3, FORMAT_YUV420SP);
  EXPECT_EQ(wrapped->data(), pixels.data());
  EXPECT_EQ(wrapped->writableData(), pixels.data());
  // The range ends after the 5 * 3 luma bytes, although the whole buffer has 19.
  EXPECT_EQ(wrapped->pixelRange().end, pixels.data() + 15);

  // Gives the wrapped image a cache entry, which its clone must not inherit.
  ASSERT_TRUE(wrapped->storeCachedData(blankImage(1, 1, FORMAT_GRAY8), 7));
  for (const ImagePtr& copy :
       {Image::create(pixels.data(), 5, 3, FORMAT_YUV420SP), wrapped->clone()}) {
    EXPECT_EQ(copy->size(), Size(5, 3));
    EXPECT_EQ(bytesOf(*copy), pixels);
    EXPECT_NE(copy->data(), pixels.data());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(copy->data()) % kAlignment, 0u);
    EXPECT_FALSE(copy->cachedData(7));
  }
}

TEST(ImageTest, ImagesThatCannotHavePixelsHaveNoDataAndDeriveNothing) {
  uint8_t byte = 0;
  // In 32 bits, 40000 * 40000 * 4 would wrap to 2105032704, which looks like a usable size, and
  // 32768 * 32768 * 4 would wrap to 0.
  for (const ImagePtr& image : {
           Image::wrap(nullptr, 8, 8, FORMAT_GRAY8),
           Image::wrap(&byte, 40000, 40000, FORMAT_RGBA32),
           Image::wrap(&byte, 65537, 1, FORMAT_GRAY8),
           Image::create(&byte, 32768, 32768, FORMAT_RGBA32),
           Image::create(&byte, -1, 8, FORMAT_GRAY8),
           Image::create(&byte, 8, 0, FORMAT_RGBA32),
           Image::create(&byte, 8, 8, FORMAT_UNKNOWN),
       }) {
    EXPECT_FALSE(image->data());
    EXPECT_FALSE(image->writableData());
    EXPECT_FALSE(image->pixelRange().end);
    EXPECT_FALSE(image->clone()->data());
    EXPECT_FALSE(image->converted(FORMAT_GRAY8));
    EXPECT_FALSE(image->level(1));
    EXPECT_FALSE(image->rescaled(4, 4, AspectMode::kFit));
    EXPECT_FALSE(image->integral(1));
  }
  EXPECT_EQ(Image::wrap(nullptr, 8, 6, FORMAT_GRAY8)->size(), Size(8, 6));
}

TEST(ImageTest, WritingToASharedBufferCopiesItFirst) {
  const std::vector<uint8_t> pixels = test::Random(2).bytes(24);
  const ImagePtr frame = Image::create(pixels.data(), 4, 4, FORMAT_YUV420SP);
  const ImagePtr luma = blankImage(1, 1, FORMAT_GRAY8);
  // The gray image keeps its format and takes over the size, needing only the first 16 of the 24
  // bytes. Sharing null afterwards changes nothing.
  luma->shareBuffer(frame.get());
  luma->shareBuffer(nullptr);
  EXPECT_EQ(luma->format(), FORMAT_GRAY8);
  EXPECT_EQ(luma->size(), Size(4, 4));
  EXPECT_EQ(luma->data(), frame->data());

  luma->writableData()[0] ^= 0xFF;
  EXPECT_EQ(luma->data()[15], pixels[15]);
  EXPECT_EQ(bytesOf(*frame), pixels);

  // The write above gave luma its own block, so frame is the sole owner again and writes in place.
  const uint8_t* before = frame->data();
  EXPECT_EQ(frame->writableData(), before);
}

TEST(ImageTest, DoesNotShareABufferTooSmallForItsFormat) {
  const ImagePtr colour = blankImage(2, 2, FORMAT_RGBA32);
  // The buffer has 16 bytes, but 4 x 4 pixels of RGBA32 need 64, so the image stays as it was.
  colour->shareBuffer(blankImage(4, 4, FORMAT_GRAY8).get());
  EXPECT_EQ(colour->size(), Size(2, 2));
}

TEST(ImageBufferTest, GrowsInStepsAndLeavesExternalDataAlone) {
  std::vector<uint8_t> external(64);
  ImageBuffer buffer(FORMAT_GRAY8, {8, 8}, external.data());
  EXPECT_EQ(buffer.reserve(), 64u);
  EXPECT_TRUE(buffer.external());

  buffer.reshape(FORMAT_GRAY8, {10, 10});
  // Own blocks exceed the bytes needed, here 128 for 100 and below 96 for 64, while external data
  // counts as exactly 64.
  EXPECT_EQ(buffer.capacity(), 128u);
  EXPECT_FALSE(buffer.external());

  const uint8_t* block = buffer.data();
  // 8 * 4 * 4 = 128 bytes just fit the block, so it is kept.
  buffer.reshape(FORMAT_RGBA32, {8, 4});
  EXPECT_EQ(buffer.data(), block);
  EXPECT_EQ(ImageBuffer(FORMAT_GRAY8, {8, 8}).reserve(), 96u);
}

TEST(ImageTest, CountsPyramidLevels) {
  const auto levels = [](int width, int height, int minArea) {
    return Image::wrap(nullptr, width, height, FORMAT_GRAY8)->pyramidLevelsForArea(minArea);
  };
  // The full size counts as a level. Halving 640 x 480 four times gives 40 x 30 = 1200, still
  // enough for 1023; the next level has only 300.
  EXPECT_EQ(levels(640, 480, 1023), 5);
  EXPECT_EQ(levels(640, 480, 600 * 600), 0);
  EXPECT_EQ(levels(1280, 720, 600 * 600), 1);
  EXPECT_EQ(levels(1920, 1080, 600 * 600), 2);
  EXPECT_EQ(levels(640, 480, 0), 0);
  EXPECT_EQ(levels(65535, 65535, INT_MAX), 1);

  // One side above its minimum is enough: 40 x 30 passes for 31 by its width, but not for 40,
  // which it merely equals. A minimum of -1 takes that side out of the test.
  EXPECT_EQ(pyramidLevelCount(640, 480, 31, 31), 5);
  EXPECT_EQ(pyramidLevelCount(640, 480, 40, 40), 4);
  EXPECT_EQ(pyramidLevelCount(640, 480, -1, 31), 4);
  EXPECT_EQ(pyramidLevelCount(640, 480, -1, -1), 0);
  EXPECT_EQ(pyramidLevelCount(-640, 480, 1, INT_MAX), 0);
}

}  // namespace
}  // namespace vopa
