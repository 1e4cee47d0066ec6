#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "support/Images.h"
#include "vision/image/Image.h"
#include "vision/image/NoiseImage.h"

namespace vopa {
namespace {

using namespace media;
using test::bytesOf;
using test::NoiseImage;

TEST(DerivedImagesTest, StaleEntryIsRecomputedInPlaceUnlessSomebodyHoldsIt) {
  const NoiseImage source(16, 12, FORMAT_GRAY8);
  const Image* first = source->rescaled(5, 5).get();
  const uint8_t* firstPixels = first->data();
  EXPECT_EQ(source->rescaled(5, 5, AspectMode::kExact, INTERPOLATION_BILINEAR).get(), first);

  std::memset(source->writableData(), 10, size_t{16} * 12);
  const ImagePtr held = source->rescaled(5, 5);
  EXPECT_EQ(held->data(), firstPixels);

  std::memset(source->writableData(), 20, size_t{16} * 12);
  EXPECT_EQ(bytesOf(*source->rescaled(5, 5)), std::vector<uint8_t>(25, 20));
  EXPECT_EQ(bytesOf(*held), std::vector<uint8_t>(25, 10));
  EXPECT_EQ(held->refCount(), 1u);
}

TEST(DerivedImagesTest, AnyHistoryOfRequestsAndWritesEqualsAFreshComputation) {
  using Operation = std::function<ImagePtr(const Image&)>;
  const std::vector<Operation> operations = {
      [](const Image& image) { return image.level(1); },
      [](const Image& image) { return image.level(2); },
      [](const Image& image) { return image.converted(FORMAT_GRAY8); },
      [](const Image& image) { return image.converted(FORMAT_RGBA32); },
      [](const Image& image) { return image.converted(FORMAT_YUV420P); },
      [](const Image& image) { return image.rescaled(6, 4); },
      [](const Image& image) { return image.rescaled(26, 18); },
      [](const Image& image) { return image.subImage(Rect(1, 2, 9, 8)); },
      [](const Image& image) { return image.gradient(); },
      [](const Image& image) { return image.integral(1); },
  };
  struct Held {
    ImagePtr image;
    std::vector<uint8_t> bytes;
  };
  test::Random random(3);
  const auto noise = [&] {
    return NoiseImage(random.integer(12, 32), 20, FORMAT_YUV420P, random.integer(0, 99))->clone();
  };
  const ImagePtr root = noise();
  std::vector<Held> held(4, {root, bytesOf(*root)});

  for (int step = 0; step < 4000; ++step) {
    const ImagePtr image = held[random.integer(0, 3)].image;
    const int action = random.integer(0, 19);
    if (action < 3) {
      if (action == 0) root->shareBuffer(noise().get());
      Image& written = action == 2 ? *image : *root;
      written.writableData()[0] += 100;
      for (Held& entry : held) {
        if (entry.image.get() == &written) entry.bytes = bytesOf(written);
      }
    } else {
      const Operation& operation = operations[random.integer(0, 9)];
      const ImagePtr result = operation(*image);
      const ImagePtr expected = operation(*image->clone());
      ASSERT_EQ(!result, !expected) << step;
      if (!result) continue;
      ASSERT_EQ(result->size(), expected->size()) << step;
      ASSERT_EQ(bytesOf(*result), bytesOf(*expected)) << step;
      if (action < 9) held[random.integer(1, 3)] = {result, bytesOf(*result)};
    }
    for (const Held& entry : held) ASSERT_EQ(bytesOf(*entry.image), entry.bytes) << step;
  }
}

TEST(DerivedImagesTest, ConversionSharesPixelsOnlyWhereTheyAreAlreadyRight) {
  for (const PixelFormat format : {FORMAT_GRAY8, FORMAT_YUV420SP, FORMAT_YV16, FORMAT_HSV}) {
    const NoiseImage source(6, 4, format);
    for (const PixelFormat target : {FORMAT_GRAY8, format}) {
      const ImagePtr view = source->converted(target);
      EXPECT_NE(view.get(), &*source);
      EXPECT_EQ(view->format(), target);
      EXPECT_EQ(view->data(), source->data());
    }
  }
  EXPECT_FALSE(NoiseImage(6, 4, FORMAT_Lab)->converted(FORMAT_GRAY8));
  EXPECT_FALSE(NoiseImage(6, 4, FORMAT_Lab32)->converted(FORMAT_GRAY8));
  EXPECT_FALSE(NoiseImage(6, 4, FORMAT_GRAY8)->converted(FORMAT_UNKNOWN));
}

TEST(DerivedImagesTest, SpareByteOfLab32IsZero) {
  const NoiseImage source(3, 2, FORMAT_RGBA32);
  std::memset(source->converted(FORMAT_Lab32)->writableData(), 0xFF, 24);
  const ImagePtr lab = source->converted(FORMAT_Lab32);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(lab->data()[4 * i + 3], 0);
}

TEST(DerivedImagesTest, LevelsAndSubImagesAtLevels) {
  const NoiseImage gray(8, 8, FORMAT_GRAY8);
  EXPECT_EQ(gray->level(0).get(), &*gray);
  EXPECT_EQ(gray->level(3)->size(), Size(1, 1));
  EXPECT_EQ(gray->level(2), gray->level(1)->level(1));
  EXPECT_FALSE(gray->level(4));
  EXPECT_FALSE(gray->level(INT_MAX));
  EXPECT_FALSE(NoiseImage(40000, 1, FORMAT_GRAY8)->level(INT_MIN));
  EXPECT_FALSE(NoiseImage(8, 8, FORMAT_RGB24)->level(1));

  const NoiseImage frame(6, 4, FORMAT_YUV420SP);
  EXPECT_EQ(frame->level(-1)->format(), FORMAT_GRAY8);
  EXPECT_EQ(bytesOf(*frame->level(-1)), bytesOf(*frame->converted(FORMAT_GRAY8)->level(-1)));

  EXPECT_EQ(gray->subImage({-5, -5, 50, 50}).get(), &*gray);
  EXPECT_EQ(gray->subImage({0, 0, 8, 8}, 1), gray->level(1));
  EXPECT_EQ(gray->subImage({5, -2, 50, 3}), gray->subImage({5, 0, 8, 3}));
  EXPECT_EQ(gray->subImage({1, 2, 7, 6}, 1), gray->level(1)->subImage({0, 1, 3, 3}));
  EXPECT_EQ(gray->subImage({1, 2, 7, 6}, -1), gray->subImage({1, 2, 7, 6})->level(-1));
  EXPECT_FALSE(gray->subImage({8, 0, 12, 4}));
  EXPECT_FALSE(gray->subImage({4, 4, 5, 5}, 1));
  EXPECT_FALSE(gray->subImage({1, 1, 5, 5}, 40));
}

TEST(DerivedImagesTest, RescaledSizes) {
  const NoiseImage wide(640, 480, FORMAT_GRAY8);
  const NoiseImage tall(48, 64, FORMAT_GRAY8);
  EXPECT_EQ(wide->rescaled(160, 160, AspectMode::kFit)->size(), Size(160, 120));
  EXPECT_EQ(wide->rescaled(160, 160, AspectMode::kCover)->size(), Size(213, 160));
  EXPECT_EQ(tall->rescaled(16, 16, AspectMode::kFit)->size(), Size(12, 16));
  EXPECT_EQ(tall->rescaled(16, 16, AspectMode::kCover)->size(), Size(16, 21));
  EXPECT_EQ(wide->rescaledBy(INTERPOLATION_DEFAULT, 0.70710677f)->size(), Size(453, 339));

  for (const int side : {0, -1, 65536, 65537, INT_MAX, INT_MIN}) {
    EXPECT_FALSE(tall->rescaled(side, 4)) << side;
    EXPECT_FALSE(tall->rescaled(side, side, AspectMode::kCover)) << side;
  }
  for (const float factor : {0.0f, -1.0f, 1e9f, INFINITY, NAN}) {
    EXPECT_FALSE(tall->rescaledBy(INTERPOLATION_NEAREST, factor)) << factor;
  }
  EXPECT_FALSE(tall->integral(32768));
  EXPECT_FALSE(tall->integral(INT_MAX));
}

TEST(DerivedImagesTest, LargeRescalesGoThroughThePyramid) {
  const NoiseImage source(64, 48, FORMAT_GRAY8);
  EXPECT_EQ(bytesOf(*source->rescaled(16, 12)), bytesOf(*source->level(2)));
  EXPECT_EQ(bytesOf(*source->rescaled(13, 9)), bytesOf(*source->level(2)->rescaled(13, 9)));
  EXPECT_EQ(bytesOf(*source->rescaled(256, 192)), bytesOf(*source->level(-2)));

  const ImagePtr thinned = source->rescaled(16, 12, AspectMode::kExact, INTERPOLATION_NEAREST);
  EXPECT_EQ(bytesOf(*source->rescaled(13, 9, AspectMode::kExact, INTERPOLATION_PRESCALED_BILINEAR)),
            bytesOf(*thinned->rescaled(13, 9)));
}

TEST(DerivedImagesTest, RescalingKeepsTheColourOfEveryYuvFormat) {
  const std::vector<uint8_t> rgba = test::generateBytes(
      planeLayout(FORMAT_RGBA32, 8, 8), [](size_t, int, int, int byte) { return 200 - 70 * byte; });
  for (const PixelFormat format : {FORMAT_YUV420P, FORMAT_YUV420SP}) {
    const ImagePtr narrow = Image::create(rgba.data(), 8, 8, FORMAT_RGBA32)->converted(format);
    const PixelFormat wide = format == FORMAT_YUV420P ? FORMAT_YUV420P_WIDE : FORMAT_YUV420SP_WIDE;
    for (const ImagePtr& source : {narrow, narrow->converted(wide)}) {
      for (const int side : {3, 7, 41}) {
        const ImagePtr result = source->rescaled(side, side);
        ASSERT_EQ(result->format(), source->format());
        EXPECT_EQ(bytesOf(*result),
                  test::generateBytes(test::layoutOf(*result), [&](size_t i, int, int, int byte) {
                    return test::byteAt(*source, test::layoutOf(*source)[i], 0, 0, byte);
                  }));
      }
    }
    // A side of 1 leaves no chroma to widen.
    EXPECT_FALSE(
        narrow->converted(wide)->rescaled(1, 4, AspectMode::kExact, INTERPOLATION_NEAREST));
  }
}

TEST(DerivedImagesTest, StoredDataStaysUntilReplacedAndDiesWithItsOwner) {
  ImagePtr owner = blankImage(4, 4, FORMAT_GRAY8);
  const ImagePtr spectrum = blankImage(2, 2, FORMAT_GRAY8);
  EXPECT_TRUE(owner->storeCachedData(spectrum, 1 << 30));
  EXPECT_TRUE(owner->storeCachedData(spectrum, 2));
  owner->markModified();
  EXPECT_EQ(owner->cachedData(1 << 30), spectrum);
  EXPECT_FALSE(owner->cachedData((1 << 30) + 1));

  EXPECT_TRUE(owner->storeCachedData(nullptr, 2));
  EXPECT_FALSE(owner->cachedData(2));
  owner.reset();
  EXPECT_EQ(spectrum->refCount(), 1u);
}

TEST(DerivedImagesTest, StoringNeitherClosesACycleNorRevivesAStaleImage) {
  const NoiseImage source(8, 8, FORMAT_GRAY8);
  EXPECT_FALSE(source->storeCachedData(source->level(0), 1));
  EXPECT_FALSE(source->level(2)->storeCachedData(source->level(0), 1));

  const ImagePtr old = source->level(1);
  source->markModified();
  EXPECT_TRUE(source->storeCachedData(old, 1));
  EXPECT_NE(source->level(1), old);
}

}  // namespace
}  // namespace vopa
