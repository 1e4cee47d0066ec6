/*
 * Compares both warps, nearest and bilinear, byte for byte with a slow warp that finds the source
 * position of each target sample and reads it there. sourcePosition yields that position for one
 * plane, naiveSample turns it into a byte, and expectNaiveWarp runs the two over all planes of a
 * format. Further tests pin down what the comparison can't show by itself: the direction of the
 * transform, warping in place, planes with nothing to sample, row strides and refusals.
 */
#include "vision/image/ImageWarp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "support/Images.h"
#include "support/LogCapture.h"
#include "vision/image/NoiseImage.h"
#include "vision/image/WarpKernels.h"

namespace vopa {
namespace {

using namespace media;
using test::bytesOf;
using test::NoiseImage;

// Byte k of a sample takes byte k of the fill, counted from the lowest: 0x11, 0x22, 0x33, 0x44. As
// all four differ, a wrong order would show.
constexpr int32_t kFill = 0x44332211;

/// Where a target pixel lies in the source, by walking to it one pixel at a time.
Vector2f sourcePosition(const Matrix3x3& targetToSource, const PlaneLayout& from,
                        const PlaneLayout& to, int column, int row) {
  // Coordinates are in units of the longer side less one, and the shift is in the last row of the
  // matrix. The steps are added one by one because multiplying could round differently, and the
  // results are compared exactly. A plane of a single sample starts with p = 0, so its scale
  // divides by zero.
  Vector3f p = static_cast<float>(std::max(to.width, to.height) - 1) * targetToSource.row(2);
  for (int i = 0; i < column; ++i) p = p + targetToSource.row(0);
  for (int i = 0; i < row; ++i) p = p + targetToSource.row(1);
  const float scale = static_cast<float>(std::max(from.width, from.height) - 1) / p.z;
  return {scale * p.x, scale * p.y};
}

int naiveSample(const Image& source, const PlaneLayout& plane, Vector2f p, int byte,
                bool bilinear) {
  const int fill = kFill >> 8 * byte & 0xFF;
  // Written as a negation so that NaN, which fails every comparison, also takes the fill. It must
  // come before the casts to int, which are undefined for values out of range.
  if (!(std::abs(p.x) < 1e6f && std::abs(p.y) < 1e6f)) return fill;
  // Neighbours outside the plane count as fill, so bilinear samples at the edge blend into it.
  const auto at = [&](float column, float row) -> int {
    const auto x = static_cast<int>(column);
    const auto y = static_cast<int>(row);
    const bool inside = x >= 0 && y >= 0 && x < plane.width && y < plane.height;
    return inside ? test::byteAt(source, plane, x, y, byte) : fill;
  };
  if (!bilinear) return at(std::floor(p.x + 0.5f), std::floor(p.y + 0.5f));

  const float x = std::floor(p.x);
  const float y = std::floor(p.y);
  const float fx = p.x - x;
  const float fy = p.y - y;
  // Single-byte samples are blended in float and rounded to nearest. Larger ones use weights in
  // 1/65536 and drop the fraction after each mix. Halfway between 0 and 255 the first way gives
  // 128 and the second 127.
  if (plane.bytesPerSample == 1) {
    const auto across = [&](float row) {
      return (1 - fx) * static_cast<float>(at(x, row)) + fx * static_cast<float>(at(x + 1, row));
    };
    return static_cast<int>(std::floor(across(y) + fy * (across(y + 1) - across(y)) + 0.5f));
  }
  const auto mix = [](int a, int b, float fraction) {
    const auto weight = static_cast<int>(fraction * 65536);
    return ((65536 - weight) * a + weight * b) >> 16;
  };
  return mix(mix(at(x, y), at(x + 1, y), fx), mix(at(x, y + 1), at(x + 1, y + 1), fx), fy);
}

void expectNaiveWarp(PixelFormat format, Size sourceSize, Size targetSize, const Matrix3x3& h) {
  const NoiseImage source(sourceSize.width, sourceSize.height, format);
  const ImageLayout from = test::layoutOf(*source);
  // The warps take the transform from source to target, while the walk over target pixels needs
  // the opposite direction.
  const Matrix3x3 inverse = h.inverse();
  for (const bool bilinear : {false, true}) {
    const NoiseImage target(targetSize.width, targetSize.height, format, 2);
    const ImageLayout to = test::layoutOf(*target);
    ASSERT_TRUE((bilinear ? imageWarp : imageWarpNearest)(*source, *target, h, kFill));
    EXPECT_EQ(bytesOf(*target),
              test::generateBytes(to,
                                  [&](size_t i, int x, int y, int byte) {
                                    const Vector2f position =
                                        sourcePosition(inverse, from[i], to[i], x, y);
                                    return naiveSample(*source, from[i], position, byte, bilinear);
                                  }))
        << formatName(format) << " " << sourceSize.width << " x " << sourceSize.height << " to "
        << targetSize.width << " x " << targetSize.height << (bilinear ? " bilinear" : " nearest");
  }
}

TEST(ImageWarpTest, EqualsAPixelByPixelWarp) {
  // The last three shift by 3e30, contain a NaN, and have no inverse at all; even then the warp
  // has to succeed and agree with the plain one.
  const Matrix3x3 transforms[] = {
      Matrix3x3::identity,
      {1.2f, 0.01f, 0.02f, -0.01f, 1.2f, 0.01f, -0.05f, -0.012f, 1},  // A crop, all inside.
      {0.8f, 0.05f, 0, -0.05f, 0.8f, 0, 0.1f, -0.02f, 1},             // Across the edges.
      {1, 0, 2, 0, 1, 0, 0, 0, -1},                                   // Across the horizon.
      {1, 0, 0, 0, 1, 0, 3e30f, -3e30f, 1},
      {1, 0, 0, 0, NAN, 0, 0, 0, 1},
      Matrix3x3::zero,
  };
  // A side of 1 leaves YUV420P without chroma samples, and 2 x 2 leaves one per chroma plane.
  const Size sizes[] = {{1, 1}, {2, 2}, {1, 6}, {3, 5}, {17, 9}};
  for (const Matrix3x3& h : transforms) {
    SCOPED_TRACE(&h - transforms);
    for (const PixelFormat format : {FORMAT_GRAY8, FORMAT_YUV420P, FORMAT_ARGB32}) {
      expectNaiveWarp(format, {320, 24}, {301, 14}, h);
      for (const Size from : sizes) {
        for (const Size to : sizes) expectNaiveWarp(format, from, to, h);
      }
    }
  }
}

TEST(ImageWarpTest, MovesTheContentAsTheTransformSays) {
  const test::Scene scene(65, 40, 1);
  const ImagePtr moved = test::sceneImage(scene, {.dx = 4, .dy = -2});
  for (const auto warp : {imageWarp, imageWarpNearest}) {
    const ImagePtr target = blankImage(65, 40, FORMAT_GRAY8);
    // The longer side less one is 64, so 4 / 64 moves the content right by 4 pixels and -2 / 64
    // moves it up by 2. That uncovers the 4 left columns and the 2 bottom rows, which covered
    // leaves out. A fill of -1 sets all bits, hence 4 * 40 bytes of 255.
    ASSERT_TRUE(warp(*test::sceneImage(scene), *target,
                     Matrix3x3::shiftScale(4.0f / 64, -2.0f / 64, 0), -1));
    const Rect covered(4, 0, 65, 38);
    EXPECT_EQ(bytesOf(*target->subImage(covered)), bytesOf(*moved->subImage(covered)));
    EXPECT_EQ(bytesOf(*target->subImage({0, 0, 4, 40})), std::vector<uint8_t>(160, 255));
  }
}

TEST(ImageWarpTest, ConvertsTheSourceAndMayWriteOverIt) {
  const Matrix3x3 h = Matrix3x3::shiftScale(0.2f, 0.1f, 0);
  for (const PixelFormat format : {FORMAT_GRAY8, FORMAT_YUV420P, FORMAT_BGRA32}) {
    const NoiseImage source(12, 8, FORMAT_YUV420SP);
    const ImagePtr target = blankImage(12, 8, format);
    ASSERT_TRUE(imageWarp(*source, *target, h, kFill));

    // Source and target are one image here, so the warp must not read pixels it has already
    // overwritten. The clone keeps the writes away from the source's own conversion.
    const ImagePtr inPlace = source->converted(format)->clone();
    ASSERT_TRUE(imageWarp(*inPlace, *inPlace, h, kFill));
    EXPECT_EQ(bytesOf(*inPlace), bytesOf(*target));

    // The target is the image that converted() returned. Should the warp's own conversion hand
    // back the same one, it would again read what it writes.
    const ImagePtr cached = source->converted(format);
    ASSERT_TRUE(imageWarp(*source, *cached, h, kFill));
    EXPECT_EQ(bytesOf(*cached), bytesOf(*target));
  }
}

TEST(ImageWarpTest, PlanesWithoutAScaleOrASourceTakeTheFill) {
  const std::vector<uint8_t> flat(bufferSize(FORMAT_YUV420P, 8, 8), 7);
  for (const auto warp : {imageWarp, imageWarpNearest}) {
    const auto warped = [&](Size from, Size to) {
      const ImagePtr source = Image::create(flat.data(), from.width, from.height, FORMAT_YUV420P);
      const ImagePtr target = blankImage(to.width, to.height, FORMAT_YUV420P);
      EXPECT_TRUE(warp(*source, *target, Matrix3x3::identity, 9));
      return bytesOf(*target);
    };
    // The 1 x 1 target has no scale, so it takes the fill, and it has no chroma. At 2 x 2 only the
    // two single chroma samples lack a scale. A 1 x 1 source maps each luma pixel to its only
    // sample, but has no chroma to offer.
    EXPECT_EQ(warped({8, 8}, {1, 1}), (std::vector<uint8_t>{9}));
    EXPECT_EQ(warped({8, 8}, {2, 2}), (std::vector<uint8_t>{7, 7, 7, 7, 9, 9}));
    EXPECT_EQ(warped({1, 1}, {4, 2}), (std::vector<uint8_t>{7, 7, 7, 7, 7, 7, 7, 7, 9, 9, 9, 9}));
  }
}

TEST(ImageWarpTest, KernelsFollowRowStrides) {
  const uint8_t padded[] = {1, 2, 99, 3, 4, 99};
  for (const auto kernel : {warpNearestGray, warpBilinearGray}) {
    // Rows of the target lie 4 bytes apart, and the vector ends with the second row's last pixel.
    // The two sevens between the rows must survive, and the 99s of the source must not appear.
    std::vector<uint8_t> pixels(6, 7);
    Matrix<uint8_t> target(pixels.data(), 2, 2, 4);
    kernel({padded, 2, 2, 3}, target, Matrix3x3::identity, 0);
    EXPECT_EQ(pixels, (std::vector<uint8_t>{1, 2, 7, 7, 3, 4}));
  }
}

TEST(ImageWarpTest, RefusalsAreLoggedAndLeaveTheTargetAlone) {
  const auto expectRefusal = [](const ImagePtr& source, const ImagePtr& target, const char* text) {
    const std::vector<uint8_t> before = bytesOf(*target);
    test::LogCapture log;
    EXPECT_FALSE(imageWarpNearest(*source, *target, Matrix3x3::identity, kFill));
    ASSERT_FALSE(log.lines().empty());
    EXPECT_TRUE(log.lines().back().ends_with(text)) << log.lines().back();
    EXPECT_EQ(bytesOf(*target), before);
  };
  const ImagePtr gray = NoiseImage(4, 4, FORMAT_GRAY8)->clone();
  const ImagePtr sums = NoiseImage(4, 4, FORMAT_GRAY32)->clone();
  const ImagePtr hollow = Image::wrap(nullptr, 4, 4, FORMAT_GRAY8);
  // No rows means an area of 0; the formats are logged as decimal codes, 256 being 0x100 for
  // GRAY8.
  expectRefusal(blankImage(4, 0, FORMAT_RGBA32), gray,
                "imageWarp: Failed, src.area() = 0, srcFormat = 1, outFormat = 256\n");
  expectRefusal(gray, sums, "imageWarp: Not supported format");
  expectRefusal(NoiseImage(4, 4, FORMAT_Lab)->clone(), gray, "imageWarp: Failed");
  expectRefusal(hollow, gray, "imageWarp: Failed");
  expectRefusal(gray, hollow, "imageWarp: Failed");
}

}  // namespace
}  // namespace vopa
