/*
 * Checks rescale() by computing the expected target byte by byte and comparing whole buffers.
 * expectRescale() makes a noise image, describes a plane and byte as a Channel and asks an oracle,
 * given by the test, for the value at a target position. The oracles follow the expected
 * arithmetic down to summed float steps, fixed-point shifts and truncation, so a kernel that is
 * merely close fails. Further tests cover flat images at small sizes, kernels called directly, and
 * the fallback to nearest sampling.
 */
#include "vision/image/rescale/rescale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "support/Images.h"
#include "support/LogCapture.h"
#include "vision/image/NoiseImage.h"
#include "vision/image/rescale/bilinear.h"
#include "vision/image/rescale/box.h"

namespace vopa {
namespace {

using namespace media;
using test::byteAt;
using test::generateBytes;
using test::layoutOf;
using test::NoiseImage;
using Bytes = std::vector<uint8_t>;

constexpr PixelFormat kFormats[] = {FORMAT_RGBA32, FORMAT_ARGB32,  FORMAT_GRAY8,
                                    FORMAT_YVU9,   FORMAT_YUV420P, FORMAT_YUV420SP};

// The 0xA5 fill makes a target byte that is left unwritten show up. The flag is an int so that
// tests can pass values such as 9, which take the fallback path.
Bytes rescaled(const Image& source, Size size, int flag) {
  Bytes target(bufferSize(source.format(), size.width, size.height), 0xA5);
  rescale(source.data(), target.data(), source.size(), size, source.format(),
          static_cast<ImageInterpolationFlag>(flag));
  return target;
}

/// One plane of a rescale: the sizes, and one byte of the source's samples.
struct Channel {
  const Image& source;
  size_t plane;
  PlaneLayout from;
  PlaneLayout to;
  int byte;

  /// Beyond the edges they repeat.
  int at(int x, int y) const {
    return byteAt(source, from, std::clamp(x, 0, from.width - 1), std::clamp(y, 0, from.height - 1),
                  byte);
  }
  int mean(int left, int top, int width, int height, int step = 1) const {
    int sum = 0;
    for (int y = 0; y < height; y += step) {
      for (int x = 0; x < width; x += step) sum += at(left + x, top + y);
    }
    // Truncates. The step has to divide both sides, or the divisor no longer equals the number of
    // samples read: width 3 with step 2 reads two columns but counts one.
    return sum / (width / step * (height / step));
  }
};

/// Compares a rescale of noise with `oracle(channel, x, y)`.
template <class Oracle>
void expectRescale(PixelFormat format, Size from, Size to, int flag, Oracle oracle) {
  const NoiseImage source(from.width, from.height, format);
  const ImageLayout layout = planeLayout(format, to.width, to.height);
  const Bytes expected = generateBytes(layout, [&](size_t i, int x, int y, int byte) {
    return oracle(Channel{*source, i, layoutOf(*source)[i], layout[i], byte}, x, y);
  });
  EXPECT_EQ(rescaled(*source, to, flag), expected)
      << formatName(format) << " " << from.width << " x " << from.height << " to " << to.width
      << " x " << to.height << ", flag " << flag;
}

// Adds the step again and again, so float rounding piles up as it does in the kernels under test;
// first + i * step would give other positions on long rows.
std::vector<float> summedSteps(float first, float step, int count) {
  std::vector<float> positions = {first};
  for (int i = 1; i < count; ++i) positions.push_back(positions.back() + step);
  return positions;
}

TEST(RescaleTest, FlatImagesStayFlatAtAllSmallSizesWithEveryFlag) {
  std::vector<Size> sizes;
  for (const int side : {1, 2, 3, 4, 5, 6, 7, 8, 9, 16, 17}) {
    sizes.insert(sizes.end(), {{side, side}, {side, 10}, {18, side}});
  }
  for (const PixelFormat format : kFormats) {
    // Powers of two, which the products of the floating-point kernel keep exact.
    const auto level = [format](size_t plane, int, int, int byte) {
      // RGBA32 gets 2, 4, 8 and 255, and YUV420SP 2 for luma with 4 and 8 for the chroma pair, so
      // mixed-up channels or planes show. Alpha is 255 because bilinear scaling writes opaque
      // pixels.
      return byte == componentIndex(format, COMPONENT_ALPHA) ? 255 : 2 << (plane + byte);
    };
    for (const Size from : sizes) {
      const ImageLayout layout = planeLayout(format, from.width, from.height);
      const Bytes flat = generateBytes(layout, level);
      Bytes exactlySized(flat.begin(), flat.end());
      const ImagePtr source = Image::wrap(exactlySized.data(), from.width, from.height, format);
      for (const Size to : sizes) {
        const Bytes expected = generateBytes(
            planeLayout(format, to.width, to.height), [&](size_t plane, int x, int y, int byte) {
              // A source one pixel wide or high can have no chroma plane, and the target's chroma
              // then becomes neutral 128.
              return layout[plane].empty() ? 128 : level(plane, x, y, byte);
            });
        for (int flag = 0; flag <= 5; ++flag) {
          ASSERT_EQ(rescaled(*source, to, flag), expected)
              << formatName(format) << " " << from.width << " x " << from.height << " to "
              << to.width << " x " << to.height << ", flag " << flag;
        }
      }
    }
  }
}

TEST(RescaleTest, NearestTakesTheSampleUnderEachCentre) {
  // The centre x + 0.5 times the ratio, in whole numbers. For 40 to 16 columns, x = 1 gives 3 * 40
  // / 32 = 3, the sample under 3.75.
  const auto underCentre = [](const Channel& c, int x, int y) {
    return c.at((2 * x + 1) * c.from.width / (2 * c.to.width),
                (2 * y + 1) * c.from.height / (2 * c.to.height));
  };
  for (const PixelFormat format : kFormats) {
    // Ratios that a float holds exactly.
    for (const Size to : {Size(16, 8), Size(32, 16), Size(80, 48), Size(8, 64), Size(40, 24)}) {
      expectRescale(format, {40, 24}, to, INTERPOLATION_NEAREST, underCentre);
    }
  }
}

TEST(RescaleTest, NearestSumsItsStepsButStaysInsideThePlane) {
  for (const auto& [from, to] :
       {std::pair(640, 480), std::pair(251, 5828), std::pair(6236, 6118)}) {
    const float step = static_cast<float>(from) / static_cast<float>(to);
    const std::vector<float> positions = summedSteps(step / 2, step, to);
    const auto oracle = [&](const Channel& c, int x, int y) {
      return c.at(static_cast<int>(positions[x]), static_cast<int>(positions[y]));
    };
    expectRescale(FORMAT_GRAY8, {from, 1}, {to, 1}, INTERPOLATION_NEAREST, oracle);
    expectRescale(FORMAT_RGBA32, {1, from}, {1, to}, INTERPOLATION_NEAREST, oracle);

    // Samples hold their plane's index. If summed row positions ran past the luma plane, they
    // would read the next one and give 1 instead of 0.
    const auto planeIndex = [](size_t plane, int, int, int) { return plane; };
    const Bytes planes = generateBytes(planeLayout(FORMAT_YUV420P, 2, 2 * from), planeIndex);
    EXPECT_EQ(rescaled(*Image::create(planes.data(), 2, 2 * from, FORMAT_YUV420P), {2, 2 * to}, 0),
              generateBytes(planeLayout(FORMAT_YUV420P, 2, 2 * to), planeIndex));
  }
}

TEST(RescaleTest, BilinearHalvesByMeansAndDoublesByReplication) {
  for (const PixelFormat format : kFormats) {
    // An odd last row or column is dropped, as in 153 to 76. YVU9 rounds its chroma up, so 151
    // columns give 38, which halve to 19, while 153 would give 39.
    for (const Size from : {Size(152, 8), Size(format == FORMAT_YVU9 ? 151 : 153, 15)}) {
      if (format == FORMAT_YUV420P && from.height == 15) continue;  // Chroma 7 to 3 is resampled.
      expectRescale(format, from, {from.width / 2, from.height / 2}, INTERPOLATION_BILINEAR,
                    [](const Channel& c, int x, int y) { return c.mean(2 * x, 2 * y, 2, 2); });
    }
  }
  for (const PixelFormat format : {FORMAT_GRAY8, FORMAT_BGRA32}) {
    expectRescale(format, {37, 3}, {74, 6}, INTERPOLATION_BILINEAR,
                  [](const Channel& c, int x, int y) { return c.at(x / 2, y / 2); });
  }
}

int cornerAligned(const Channel& c, int x, int y) {
  // Puts target index x at x * (from - 1) / (to - 1) between two source samples, so the target
  // needs at least two pixels each way. The right neighbour is the ceiling: for 70 to 8 columns, x
  // = 1 lies at 69 / 7, giving column 10 with a = 1, thus (6 * right + 1 * left) / 7. At x = 0 the
  // minimum of 1 keeps column - 1 valid, and a = w puts the full weight on column 0.
  const int64_t w = c.to.width - 1;
  const int64_t h = c.to.height - 1;
  const int column = std::max(static_cast<int>((x * (c.from.width - 1) + w - 1) / w), 1);
  const int row = std::max(static_cast<int>((y * (c.from.height - 1) + h - 1) / h), 1);
  const int64_t a = column * w - x * (c.from.width - 1);
  const int64_t b = row * h - y * (c.from.height - 1);
  const auto across = [&](int r) { return c.at(column, r) * (w - a) + c.at(column - 1, r) * a; };
  return static_cast<int>((across(row) * (h - b) + across(row - 1) * b) / (w * h));
}

TEST(RescaleTest, BilinearGrayMapsCornersToCorners) {
  for (const PixelFormat format : {FORMAT_GRAY8, FORMAT_YUV420P, FORMAT_YVU9}) {
    for (const Size to : {Size(50, 29), Size(99, 50), Size(71, 41), Size(8, 8)}) {
      expectRescale(format, {70, 40}, to, INTERPOLATION_BILINEAR, cornerAligned);
    }
  }
  expectRescale(FORMAT_YUV420P, {14, 12}, {7, 6}, INTERPOLATION_BILINEAR,
                [](const Channel& c, int x, int y) {
                  return c.plane == 0 ? c.mean(2 * x, 2 * y, 2, 2) : cornerAligned(c, x, y);
                });
}

TEST(RescaleTest, BilinearGrayDoesNotOverflowOnHugeTargets) {
  // The weights sum to 4199 * 4099, and 255 times that is about 4.39 billion, beyond even an
  // unsigned 32-bit integer.
  const Bytes white(4, 255);
  const Bytes target = rescaled(*Image::create(white.data(), 2, 2, FORMAT_GRAY8), {4200, 4100}, 1);
  EXPECT_EQ(target.front(), 255);
  EXPECT_EQ(target.back(), 255);
}

TEST(RescaleTest, BilinearPixelsAreOpaqueAndStayInsideTheSource) {
  // Positions run from 0.05 to 1.05 below the source size, so for 20 columns the last is about
  // 18.95 and its right neighbour 19 still exists.
  const auto positions = [](int from, int to) {
    return summedSteps(0.05f, (static_cast<float>(from) - 0.1f - 1) / static_cast<float>(to - 1),
                       to);
  };
  const std::pair<Size, Size> cases[] = {
      {{20, 9}, {13, 14}}, {{2, 2}, {12, 12}}, {{1863, 2}, {1843, 3}}, {{2, 4000}, {2, 3000}}};
  for (const auto& [from, to] : cases) {
    const std::vector<float> xs = positions(from.width, to.width);
    const std::vector<float> ys = positions(from.height, to.height);
    for (const PixelFormat format : {FORMAT_RGBA32, FORMAT_ARGB32}) {
      expectRescale(format, from, to, INTERPOLATION_BILINEAR, [&](const Channel& c, int x, int y) {
        if (c.byte == (format == FORMAT_ARGB32 ? 0 : 3)) return 255;
        const auto column = static_cast<int>(xs[x]);
        const auto row = static_cast<int>(ys[y]);
        const float fx = xs[x] - std::floor(xs[x]);
        const float fy = ys[y] - std::floor(ys[y]);
        const auto down = [&](int i) {
          return static_cast<float>(c.at(i, row)) * (1 - fy) +
                 static_cast<float>(c.at(i, row + 1)) * fy;
        };
        return static_cast<int>(down(column) * (1 - fx) + down(column + 1) * fx);
      });
    }
  }
}

TEST(RescaleTest, BilinearYuv420SpAlignsCentres) {
  const std::pair<Size, Size> cases[] = {{{20, 16}, {12, 12}}, {{11, 9}, {6, 6}},
                                         {{481, 8}, {480, 8}}, {{6, 6}, {19, 16}},
                                         {{9, 9}, {2, 6}},     {{12, 12}, {8, 10}}};
  for (const auto& sizes : cases) {
    const Size from = sizes.first;
    const Size to = sizes.second;
    // Twelve-bit fixed point. The first position is half of the ratio less one, from the luma
    // sizes even for chroma: 20 to 12 gives (6826 - 4096) >> 1 = 1365, a third of a pixel.
    // Enlarging makes it negative, which at() clamps. The last chroma sample of an odd target
    // loses its fraction.
    const auto position = [](int i, int luma, int lumaTarget, int count, int target, bool chroma) {
      const int p = ((luma * 4096 / lumaTarget - 4096) >> 1) + i * (count * 4096 / target);
      return chroma && target % 2 == 1 && i == target - 1 ? p & ~4095 : p;
    };
    expectRescale(FORMAT_YUV420SP, from, to, 1, [&](const Channel& c, int x, int y) {
      const bool chroma = c.plane == 1;
      // Where both chroma sides are odd, the bottom right sample repeats the columns of its left
      // neighbour: in a 3 x 3 plane, (2, 2) is read at x = 1.
      const bool lastOfOdd = x % 2 + y % 2 == 0 && x == c.to.width - 1 && y == c.to.height - 1;
      if (chroma && lastOfOdd && x > 0) --x;
      const int px = position(x, from.width, to.width, c.from.width, c.to.width, chroma);
      const int py = position(y, from.height, to.height, c.from.height, c.to.height, chroma);
      // 255 * 4096 * 4096 does not fit a 32-bit int. The final shift by 24 removes both 12-bit
      // weights.
      const auto across = [&](int row) -> int64_t {
        return c.at(px >> 12, row) * (4096 - (px & 4095)) + c.at((px >> 12) + 1, row) * (px & 4095);
      };
      return (across(py >> 12) * (4096 - (py & 4095)) + across((py >> 12) + 1) * (py & 4095)) >> 24;
    });
  }
}

/// The start of block `index`, with what is left over handed to the gaps one by one.
int blockStart(int index, int side, int sourceCount, int count) {
  // Splitting 64 pixels into 20 blocks of 3 leaves 4 for 19 gaps, so owed passes 19 on the fifth
  // step: block 4 starts at 12 and block 5 at 16. The last block ends at the source edge. A count
  // of 1 has just index 0, so the loop that would subtract zero is not entered.
  const int spare = sourceCount - side * count;
  int start = 0;
  int owed = 0;
  for (int i = 0; i < index; ++i) {
    start += side;
    for (owed += spare; owed >= count - 1; owed -= count - 1) ++start;
  }
  return start;
}

TEST(RescaleTest, BoxesAreSpreadOverTheSource) {
  const auto spreadMean = [](const Channel& c, int x, int y, int width, int height, int step) {
    return c.mean(blockStart(x, width, c.from.width, c.to.width),
                  blockStart(y, height, c.from.height, c.to.height), width, height, step);
  };
  for (const PixelFormat format : {FORMAT_RGBA32, FORMAT_GRAY8, FORMAT_YUV420P, FORMAT_YUV420SP}) {
    for (const Size to : {Size(20, 14), Size(30, 20), Size(32, 6), Size(1, 1)}) {
      expectRescale(format, {64, 48}, to, INTERPOLATION_BOX, [&](const Channel& c, int x, int y) {
        return spreadMean(c, x, y, c.from.width / c.to.width, c.from.height / c.to.height, 1);
      });
    }
  }
  // Boxes here stay 4 x 4 even for 9 x 3, where the source would allow 7 x 16, and step 2 reads
  // four samples of each.
  for (const PixelFormat format : {FORMAT_RGBA32, FORMAT_GRAY8}) {
    for (const Size to : {Size(16, 12), Size(9, 3)}) {
      expectRescale(format, {64, 48}, to, INTERPOLATION_BOX_STEP2,
                    [&](const Channel& c, int x, int y) { return spreadMean(c, x, y, 4, 4, 2); });
    }
  }
}

TEST(RescaleTest, KernelsOnTheirOwn) {
  const NoiseImage source(21, 18, FORMAT_YUV420SP);
  const ImageLayout from = layoutOf(*source);
  const ImageLayout to = planeLayout(FORMAT_YUV420SP, 5, 4);
  Bytes quarter(bufferSize(FORMAT_YUV420SP, 5, 4));
  downscalePow2YUV420SP(source->data(), quarter.data(), source->size(), 2);
  EXPECT_EQ(quarter, generateBytes(to, [&](size_t i, int x, int y, int byte) {
              return Channel{*source, i, from[i], to[i], byte}.mean(4 * x, 4 * y, 4, 4);
            }));

  // Two bytes apart lie 10, 20, 30 and 43, whose mean 25.75 is truncated to 25; including the
  // zeros between them would lower it.
  const uint8_t interleaved[] = {10, 0, 20, 0, 30, 0, 43, 0};
  Matrix<uint8_t> mean(1, 1);
  ASSERT_TRUE(boxDownscalePow2({interleaved, 2, 2, 4, 2}, mean, false));
  EXPECT_EQ(mean(0, 0), 25);

  Bytes column(3, 7);
  resizeBilinearGray({interleaved, column.data(), {4, 2}, {1, 3}});
  EXPECT_EQ(column, Bytes(3, 0));
}

TEST(RescaleTest, EdgePreservingHalvingIsABilateralFilter) {
  for (const int side : {8, 9}) {
    const Bytes pixels = test::Scene(side, side, 5).gray();
    const Matrix<const uint8_t> source(pixels.data(), side, side);
    for (const double sigma : {0.5, 2.0}) {
      Matrix<uint8_t> half(4, 4);
      ASSERT_TRUE(downscale2xEdgePreserving(source, half, static_cast<float>(sigma)));
      // At sigma 0.5 this is -1, so distance and contrast lower the weight. From sigma 1 up it is
      // 0, the weights are 1 and the filter becomes a plain mean.
      const double sharpness = std::min(1 - 1 / sigma, 0.0);
      for (int i = 0; i < 16; ++i) {
        const int row = i / 4 * 2 + 1;
        const int column = i % 4 * 2 + 1;
        double values = 0.5;
        double weights = 0;
        // The window is centred on the lower right pixel of a 2 x 2 block and cut at the far
        // edges: with side 8 the last one covers two rows, with side 9 three.
        for (int y = row - 1; y <= std::min(row + 1, side - 1); ++y) {
          for (int x = column - 1; x <= std::min(column + 1, side - 1); ++x) {
            const int steps = std::abs(x - column) + std::abs(y - row);
            const int difference = source(y, x) - source(row, column);
            const double weight =
                std::exp(sharpness * (0.5 * steps + 0.0005 * difference * difference));
            values += weight * source(y, x);
            weights += weight;
          }
        }
        EXPECT_EQ(half[i], static_cast<int>(values / weights)) << side << " " << sigma << " " << i;
      }
      // Flag 2 has to act as this filter with sigma 0.5.
      if (sigma == 0.5) {
        EXPECT_EQ(rescaled(*Image::create(pixels.data(), side, side, FORMAT_GRAY8), {4, 4}, 2),
                  Bytes(half.data(), half.data() + 16));
      }
    }
  }

  const uint8_t block[] = {10, 20, 30, 43};
  Matrix<uint8_t> mean(1, 1);
  // Sigma 0 gives the plain mean, 25.75 truncated. The other shape, 1 by 4, does not halve to one
  // pixel and is refused.
  ASSERT_TRUE(downscale2xEdgePreserving({block, 2, 2}, mean, 0));
  EXPECT_EQ(mean(0, 0), 25);
  EXPECT_FALSE(downscale2xEdgePreserving({block, 1, 4}, mean, 0));
}

TEST(RescaleTest, WhatAKernelCannotDoIsSampledNearest) {
  const std::string pixels = "rescale: Not supported RGBA32 image scaling type, apply nearest\n";
  const std::string gray = "rescale: Not supported grayscale image scaling type, apply nearest\n";
  const std::string yuv = " for FORMAT_YUV420SP scaling. Nearest is used\n";
  // An empty message marks a case that logs nothing, be it a silent fallback or an unchanged size.
  // Corner alignment divides by the target side less one, so bilinear targets such as 5 x 1 are
  // sampled nearest.
  const struct {
    PixelFormat format;
    int flag;
    Size to;
    std::string message;
  } cases[] = {
      {FORMAT_RGBA32, 2, {8, 6}, pixels},
      {FORMAT_RGBA32, 3, {10, 6}, pixels},
      {FORMAT_RGBA32, 1, {5, 1}, ""},
      {FORMAT_GRAY8, 4, {8, 6}, gray},
      {FORMAT_GRAY8, 9, {4, 3}, gray},
      {FORMAT_GRAY8, 1, {1, 5}, ""},
      {FORMAT_GRAY8, 9, {16, 12}, ""},
      {FORMAT_YUV420SP, 4, {4, 2}, "rescale: ImageInterpolationFlag (4)" + yuv},
      {FORMAT_YUV420SP, 3, {10, 6}, "rescale: ImageInterpolationFlag (3)" + yuv},
      {FORMAT_YUV420P, 2, {8, 6}, ""},
      {FORMAT_YUV420P, 3, {10, 6}, ""},
      {FORMAT_YVU9, 3, {4, 3}, ""},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(&entry - cases);
    const NoiseImage source(16, 12, entry.format);
    test::LogCapture log;
    EXPECT_EQ(rescaled(*source, entry.to, entry.flag), rescaled(*source, entry.to, 0));
    EXPECT_EQ(log.lines().size(), entry.message.empty() ? 0u : 1u);
    // Both counts are 1 when a message is expected and 0 otherwise, which also pins the message to
    // an INFO line.
    EXPECT_EQ(log.count(entry.message), log.count("INFO "));
  }
}

}  // namespace
}  // namespace vopa
