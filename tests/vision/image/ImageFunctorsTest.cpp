/*
 * Checks rectangle cuts, Sobel gradients and integral tables against plain versions worked out
 * here pixel by pixel. Sources are seeded noise, and targets start with other noise or 0xFF bytes,
 * so a byte left unwritten shows up as a mismatch. For cuts, generateBytes walks the chroma planes
 * as well as the first one.
 */
#include "vision/image/ImageFunctors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "support/Images.h"
#include "support/LogCapture.h"
#include "vision/image/GrayKernels.h"
#include "vision/image/NoiseImage.h"

namespace vopa {
namespace {

using namespace media;
using test::NoiseImage;

// The index counts values, not bytes. Copying works at any address, where a cast pointer would
// need an aligned one.
template <class Value>
Value valueAt(const Image& image, int index) {
  Value value;
  std::memcpy(&value, image.data() + index * sizeof value, sizeof value);
  return value;
}

void expectCutOut(const Image& source, const Rect& rect) {
  const PixelFormat format = source.format();
  const NoiseImage part(rect.width(), rect.height(), format, 2);
  ASSERT_TRUE(SubRectFunctor{rect}.calculate(source, *part));

  const ImageLayout from = test::layoutOf(source);
  const ImageLayout to = test::layoutOf(*part);
  // Maps a luma edge to the first sample of a plane. The formats named here round down; the wide
  // ones round up, held to the room left for the cut. In a source 4 wide with left = 3, the chroma
  // is 2 wide and the cut 1, so (3 + 1) / 2 = 2 is pulled back to 1.
  const auto origin = [&](size_t plane, int edge, int room) {
    if (plane == 0) return edge;
    if (format == FORMAT_YVU9) return edge / 4;
    if (format == FORMAT_YUV420P || format == FORMAT_YUV420SP) return edge / 2;
    return std::min((edge + 1) / 2, room);
  };
  ASSERT_EQ(test::bytesOf(*part),
            test::generateBytes(to,
                                [&](size_t i, int x, int y, int byte) {
                                  return test::byteAt(
                                      source, from[i],
                                      x + origin(i, rect.left, from[i].width - to[i].width),
                                      y + origin(i, rect.top, from[i].height - to[i].height), byte);
                                }))
      << formatName(format) << " " << rect.left << " " << rect.top << " " << rect.right << " "
      << rect.bottom;
}

TEST(SubRectFunctorTest, CutsEveryRectangleOutOfEveryPlane) {
  for (const PixelFormat format : {FORMAT_RGBA32, FORMAT_GRAY8, FORMAT_YVU9, FORMAT_YUV420P,
                                   FORMAT_YUV420SP, FORMAT_YUV420P_WIDE, FORMAT_YUV420SP_WIDE}) {
    for (const Size size : {Size(1, 1), Size(4, 7), Size(9, 6)}) {
      const NoiseImage source(size.width, size.height, format);
      // a and b number the corner pixels in row order. As b starts at a, the height is at least 1,
      // but b may lie in a column left of a, which gives a width of zero or less.
      for (int a = 0; a < size.width * size.height; ++a) {
        for (int b = a; b < size.width * size.height; ++b) {
          const Rect rect(a % size.width, a / size.width, b % size.width + 1, b / size.width + 1);
          if (rect.width() <= 0) continue;
          ASSERT_NO_FATAL_FAILURE(expectCutOut(*source, rect));
        }
      }
    }
  }
  // The cut starts 116000 bytes into the source, beyond what a 16-bit offset could hold.
  expectCutOut(*NoiseImage(20000, 2, FORMAT_BGRA32), {9000, 1, 19000, 2});
}

TEST(SubRectFunctorTest, RefusesRectanglesThatDoNotFit) {
  const NoiseImage source(8, 8, FORMAT_GRAY8);
  const NoiseImage target(4, 4, FORMAT_GRAY8);
  test::LogCapture log;
  EXPECT_FALSE((SubRectFunctor{{0, 0, 4, 5}}.calculate(*source, *target)));
  EXPECT_EQ(log.count("calculate: subRect size not equal destination size"), 1);
  // Both rectangles have the target's size, so only the source bounds can refuse them: one ends at
  // column 9 of 8, the other starts above row 0.
  EXPECT_FALSE((SubRectFunctor{{5, 0, 9, 4}}.calculate(*source, *target)));
  EXPECT_FALSE((SubRectFunctor{{0, -1, 4, 3}}.calculate(*source, *target)));
  EXPECT_EQ(log.count("calculate: subRect bounds out of src rect"), 2);
  EXPECT_FALSE((SubRectFunctor{{0, 0, 4, 4}}.calculate(*NoiseImage(8, 8, FORMAT_YVU9), *target)));
}

TEST(GradientFunctorTest, EqualsTheSobelMasks) {
  for (const Size size : {Size(3, 3), Size(77, 5)}) {
    const NoiseImage source(size.width, size.height, FORMAT_YUV420P);
    const NoiseImage unrelated(size.width, size.height, FORMAT_GRAY32);
    const ImagePtr gradient = unrelated->clone();
    ASSERT_TRUE(GradientFunctor{}.calculate(*source, *gradient));
    for (int i = 0; i < size.width * size.height; ++i) {
      const int x = i % size.width;
      const int y = i / size.width;
      const bool inner = x > 0 && y > 0 && x < size.width - 1 && y < size.height - 1;
      const auto at = [&](int dx, int dy) { return source->data()[i + dy * size.width + dx]; };
      int gx = 0;
      int gy = 0;
      // Border pixels skip the loop, which leaves their gradient at zero and keeps at() from
      // reading outside the plane.
      for (int d = -1; inner && d <= 1; ++d) {
        gx += (d == 0 ? 2 : 1) * (at(1, d) - at(-1, d));
        gy += (d == 0 ? 2 : 1) * (at(d, 1) - at(d, -1));
      }
      ASSERT_EQ(valueAt<int16_t>(*gradient, 2 * i), gx) << x << " " << y;
      ASSERT_EQ(valueAt<int16_t>(*gradient, 2 * i + 1), gy) << x << " " << y;
    }
  }
  EXPECT_FALSE(NoiseImage(2, 9, FORMAT_GRAY8)->gradient());
  EXPECT_FALSE(NoiseImage(9, 9, FORMAT_RGBA32)->gradient());
}

TEST(SobelGradientsTest, FollowsStridesAndChecksTheShape) {
  // Pixels lie 2 bytes apart in rows of 6; the nines between them must not be read. Each row is 0,
  // 0, 255, so the middle pixel gets gx = (1 + 2 + 1) * 255 = 1020 and gy = 0, stored side by
  // side.
  const uint8_t interleaved[] = {0, 9, 0, 9, 255, 9, 0, 9, 0, 9, 255, 9, 0, 9, 0, 9, 255, 9};
  const Matrix<const uint8_t> gray(interleaved, 3, 3, 6, 2);
  Matrix<int16_t> gradient(3, 6);
  ASSERT_TRUE(sobelGradients(gray, gradient));
  EXPECT_EQ(gradient(1, 2), 1020);
  EXPECT_EQ(gradient(1, 3), 0);

  Matrix<int16_t> narrow(3, 3);
  EXPECT_FALSE(sobelGradients(gray, narrow));
}

TEST(IntegralFunctorTest, EqualsPlainSumsWithEveryBorder) {
  const NoiseImage source(5, 3, FORMAT_GRAY8);
  for (const int radius : {-1, 0, 1, 4}) {
    // Radius -1 gives a table of the source's size whose entries include their own pixel. From 0
    // on, radius + 1 zero rows and columns come first, and the last sums repeat radius times at
    // the far edges.
    const int side = radius < 0 ? 0 : 2 * radius + 1;
    // Spoils a first table, so that the second call can't pass by relying on zeros already in
    // memory.
    std::memset(source->integral(radius)->writableData(), 0xFF,
                size_t{4} * (5 + side) * (3 + side));
    const ImagePtr table = source->integral(radius);
    ASSERT_EQ(table->size(), Size(5 + side, 3 + side));
    for (int i = 0; i < table->width() * table->height(); ++i) {
      uint32_t sum = 0;
      for (int pixel = 0; pixel < 15; ++pixel) {
        if (pixel % 5 < i % table->width() - radius && pixel / 5 < i / table->width() - radius) {
          sum += source->data()[pixel];
        }
      }
      ASSERT_EQ(valueAt<uint32_t>(*table, i), sum) << radius << " " << i;
    }
  }
}

}  // namespace
}  // namespace vopa
