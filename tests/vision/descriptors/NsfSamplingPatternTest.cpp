/*
 * Checks the sampling kernels, which work on an integral image in single precision, against a slow
 * reference that adds up pixels in double precision. The fixture derives the integral from a small
 * scene; NaivePattern reads the image itself, so the two share no sums. Random patches are run
 * through both for each code, and further tests cover the estimated orientation, the border,
 * refused patches and integral entries that wrap around.
 */
#include "vision/descriptors/NsfSamplingPattern.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <numeric>
#include <optional>
#include <vector>

#include "support/Images.h"
#include "support/Random.h"

namespace vopa {
namespace {

/// Positions and gradients, so that a turn is a product.
using Complex = std::complex<double>;
using Values = std::vector<double>;

constexpr std::array<uint32_t, 6> kCodes = {16, 36, 64, 128, 144, 152};

// A view that owns nothing, so the integral image has to outlive it and any pattern that was given
// it.
Matrix<const uint32_t> entriesOf(const Image& integral) {
  return {reinterpret_cast<const uint32_t*>(integral.data()), integral.height(), integral.width()};
}

// Halves go up, also below zero: -2.5 becomes -2, where std::round gives -3.
int nearest(double value) { return static_cast<int>(std::floor(value + 0.5)); }

/// The descriptors straight from the pixels, in double precision.
class NaivePattern {
 public:
  // The axis holds both scale and angle: multiplying by it turns grid steps into pixel offsets,
  // and multiplying a gradient by its conjugate turns it back into the patch's frame, enlarged by
  // the scale.
  NaivePattern(const Image& image, const NsfPatch& patch)
      : mImage(image), mPatch(patch), mAxis(std::polar<double>(patch.scale, patch.angle)) {}

  // Sums wavelets over a disc of grid points, with (6, 0) already outside. The centre is truncated
  // here, whereas gradientAt rounds it. A scale of 2.5 gives steps of 3 pixels and wavelets
  // reaching 6 to each side; points whose wavelet leaves the image add nothing.
  Complex meanGradient() const {
    const int step = nearest(mPatch.scale);
    Complex sum;
    for (int dy = -6; dy <= 6; ++dy) {
      for (int dx = -6; dx <= 6; ++dx) {
        if (dx * dx + dy * dy >= 36) continue;
        const auto gradient = haar(static_cast<int>(mPatch.x) + dx * step,
                                   static_cast<int>(mPatch.y) + dy * step, 2 * step);
        sum += std::exp(-0.08 * (dx * dx + dy * dy)) * gradient.value_or(0);
      }
    }
    return sum;
  }

  Values values(uint32_t code) const {
    // Codes above 128 name ring layouts, not lengths: 144 gives 16 values and 152 gives 24. The
    // others are square grids with 4 values per cell, or 8 for code 128.
    if (code > 128) return rings(code == 144);
    const int cells = code == 16 ? 2 : code == 36 ? 3 : 4;
    Values all;
    for (int row = 0; row < cells; ++row) {
      for (int column = 0; column < cells; ++column) {
        const Values part = code == 16   ? meanCell(row, column)
                            : code == 36 ? firstAxisCell(row, column)
                                         : summedCell(row, column, code == 128);
        all.insert(all.end(), part.begin(), part.end());
      }
    }
    return all;
  }

 private:
  // Right minus left half and lower minus upper half. x and y are corners between pixels, so x +
  // half may equal the width. Empty means that the wavelet does not fit, which callers can tell
  // from a gradient of zero.
  std::optional<Complex> haar(int x, int y, int half) const {
    if (x < half || y < half || x + half > mImage.width() || y + half > mImage.height()) return {};
    Complex sum;
    for (int v = y - half; v < y + half; ++v) {
      for (int u = x - half; u < x + half; ++u) {
        const double pixel = mImage.data()[v * mImage.width() + u];
        sum += Complex(u < x ? -pixel : pixel, v < y ? -pixel : pixel);
      }
    }
    return sum;
  }

  // Centre and offset are rounded separately and then added: 10.5 and 0.5 give 11 + 1 = 12, not
  // 11. Rounding the sum would pick other pixels.
  std::optional<Complex> gradientAt(Complex offset) const {
    return haar(nearest(mPatch.x) + nearest(offset.real()),
                nearest(mPatch.y) + nearest(offset.imag()), nearest(mPatch.scale));
  }

  /// Visits the weighted (P, Q) about the grid point `middle`; returns the sum of their weights.
  template <class Visitor>
  double visitCell(Complex middle, int radius, double falloff, Visitor visit) const {
    double total = 0;
    for (int i = -radius; i <= radius; ++i) {
      for (int j = -radius; j <= radius; ++j) {
        const auto gradient = gradientAt((middle + Complex(i, j)) * mAxis);
        if (!gradient) continue;
        const double weight = std::exp(-falloff * (i * i + j * j));
        const Complex turned = weight * *gradient * std::conj(mAxis);
        visit(turned.real(), turned.imag());
        total += weight;
      }
    }
    return total;
  }

  // The cells span -6 to 0 and -1 to 5, so they overlap. Dividing by the weights of the samples
  // that fit makes up for those beyond the edge; a cell with none stays zero instead of dividing
  // by zero.
  Values meanCell(int row, int column) const {
    Values sums(4);
    const double total =
        visitCell(Complex(5 * row - 3, 5 * column - 3), 3, 0.08, [&](double p, double q) {
          sums[p < 0 ? 2 : 0] += std::abs(p);
          sums[q < 0 ? 3 : 1] += std::abs(q);
        });
    for (double& sum : sums) sum /= total > 0 ? total : 1;
    return sums;
  }

  // The second axis is ignored, so values 1 and 3 of a cell stay 0, and value 2 collects negative
  // numbers with their sign. Cells lose weight away from the middle: 1, then 0.607 at the sides
  // and 0.368 at the corners.
  Values firstAxisCell(int row, int column) const {
    const Complex cell(row - 1, column - 1);
    Values sums(4);
    visitCell(7.0 * cell, 4, 1 / 24.5,
              [&](double p, double) { sums[p < 0 ? 2 : 0] += p * std::exp(-std::norm(cell) / 2); });
    return sums;
  }

  // When split, the sign of one component picks the half for the other: p = -2, q = 3 adds 2 to
  // value 6 and 3 to value 1, both times `factor`. Unlike meanCell, samples beyond the edge are
  // not made up for.
  Values summedCell(int row, int column, bool split) const {
    const double factor = std::exp(-std::norm(Complex(2 * row - 3, 2 * column - 3)) / 18);
    Values sums(split ? 8 : 4);
    visitCell(Complex(5 * row - 8, 5 * column - 8), 3, 0.08, [&](double p, double q) {
      sums[(split && q >= 0 ? 4 : 0) + (p < 0 ? 2 : 0)] += factor * std::abs(p);
      sums[(split && p >= 0 ? 4 : 0) + (q < 0 ? 3 : 1)] += factor * std::abs(q);
    });
    return sums;
  }

  Values rings(bool bySector) const {
    Values sums(bySector ? 16 : 24);
    for (int ring = 1; ring <= 6; ++ring) {
      // Ring r has 8r positions, of which every second is used, starting at 1 on odd rings. By
      // sector, a quarter turn spans 2r positions: on ring 3, j = 7 falls in sector 1 and starts
      // at value 4.
      for (int j = ring % 2; j < 8 * ring; j += 2) {
        const Complex step = std::polar(1.0, j * std::numbers::pi / 4 / ring) *
                             (bySector ? mAxis : Complex(mPatch.scale));
        const Complex turned = gradientAt(step * static_cast<double>(ring)).value_or(0) *
                               (bySector ? std::conj(mAxis) : step);
        const int first = 4 * (bySector ? j / (2 * ring) : ring - 1);
        sums[first] += turned.real();
        sums[first + 1] += turned.imag();
        sums[first + 2] += std::abs(turned.real());
        sums[first + 3] += std::abs(turned.imag());
      }
    }
    return sums;
  }

  const Image& mImage;
  NsfPatch mPatch;
  Complex mAxis;
};

class NsfSamplingPatternTest : public testing::Test {
 protected:
  NsfSamplingPattern patternOf(uint32_t code, bool estimateOrientation) const {
    NsfSamplingPattern pattern(code, estimateOrientation);
    pattern.setIntegral(entriesOf(*integral), 0);
    return pattern;
  }

  /// The image is small enough for most of these to hang over its edges.
  NsfPatch randomPatch() {
    // Braces evaluate their elements from left to right, so the draws keep their order for a given
    // seed.
    return {random.real(0, 97), random.real(0, 83), random.real(0.6f, 4), random.real(-3, 3)};
  }

  const ImagePtr image = test::sceneImage(test::Scene(97, 83, 3));
  const ImagePtr integral = image->integral(0);
  test::Random random{7};
  NsfValues values{};
};

TEST_F(NsfSamplingPatternTest, EveryKernelAgreesWithSumsOverThePixels) {
  constexpr float kUntouched = -7;
  for (const uint32_t code : kCodes) {
    const NsfSamplingPattern pattern = patternOf(code, false);
    for (int trial = 0; trial < 20; ++trial) {
      SCOPED_TRACE(testing::Message() << "code " << code << ", trial " << trial);
      NsfPatch patch = randomPatch();
      Values expected = NaivePattern(*image, patch).values(code);
      ASSERT_EQ(expected.size(), NsfSamplingPattern::lengthOf(code));
      // Taken before the padding below, so the filler does not count.
      const double squares =
          std::inner_product(expected.begin(), expected.end(), expected.begin(), 0.0);
      // The array is larger than the shorter descriptors; the filler checks that a kernel writes
      // nothing beyond its own length.
      expected.resize(values.size(), kUntouched);

      values.fill(kUntouched);
      // Starting at 100 shows that the kernel adds to the sum instead of overwriting it.
      float sumOfSquares = 100;
      ASSERT_TRUE(pattern.computeValues(patch, values, sumOfSquares));
      EXPECT_THAT(values,
                  testing::Pointwise(testing::DoubleNear(1e-5 * std::sqrt(squares)), expected));
      EXPECT_NEAR(sumOfSquares, 100 + squares, 1e-5 * squares);
    }
  }
}

TEST_F(NsfSamplingPatternTest, TheOrientationIsThatOfTheWeightedGradients) {
  for (int trial = 0; trial < 50; ++trial) {
    const NsfPatch given = randomPatch();
    NsfPatch patch = given;
    float sumOfSquares = 0;
    // Code 152 leaves the angle alone even when asked to estimate it.
    ASSERT_TRUE(patternOf(152, true).computeValues(patch, values, sumOfSquares));
    EXPECT_EQ(patch.angle, given.angle);

    const Complex gradient = NaivePattern(*image, given).meanGradient();
    const bool isFlat = gradient == 0.0;
    // If the weighted gradients add up to zero there is no direction, and the call has to fail.
    ASSERT_EQ(patternOf(16, true).computeValues(patch, values, sumOfSquares), !isFlat);
    if (isFlat) continue;
    EXPECT_NEAR(patch.angle, std::arg(gradient), 1e-5);

    NsfValues upright{};
    // `patch` now holds the estimated angle, so sampling with it as a given angle must yield
    // identical values.
    ASSERT_TRUE(patternOf(16, false).computeValues(patch, upright, sumOfSquares));
    EXPECT_THAT(std::vector(values.begin(), values.begin() + 16),
                testing::ElementsAreArray(upright.data(), 16));
  }
}

TEST_F(NsfSamplingPatternTest, TheBorderShiftsThePatch) {
  NsfSamplingPattern bordered(16, true);
  bordered.setIntegral(entriesOf(*integral), 5);
  // Patch positions do not include the border: with a border of 5, (35, 25) reads the entries
  // around (40, 30).
  NsfPatch patch = {35, 25, 2, 0};
  NsfPatch shifted = {40, 30, 2, 0};
  NsfValues expected{};
  float sumOfSquares = 0;
  ASSERT_TRUE(bordered.computeValues(patch, values, sumOfSquares));
  ASSERT_TRUE(patternOf(16, true).computeValues(shifted, expected, sumOfSquares));
  EXPECT_EQ(values, expected);
}

TEST_F(NsfSamplingPatternTest, RefusesPatchesThatCannotBeSampled) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  // Scales that are huge, negative or not a number, a position beyond the range of int, and
  // coordinates or an angle that are not numbers.
  const NsfPatch outOfReach[] = {{40, 40, 1e17f, 0}, {40, 40, -2, 0},  {40, 40, kNaN, 0},
                                 {3e9f, 40, 2, 0},   {40, kNaN, 2, 0}, {40, 40, 2, kNaN}};
  // In turn: the step rounds to 0; a wavelet of 88 pixels does not fit a height of 83; the whole
  // disc lies outside the image.
  const NsfPatch withoutOrientation[] = {{40, 40, 0.4f, 0}, {48, 42, 22, 0}, {-500, 40, 2, 0}};
  float sumOfSquares = 0;
  for (const uint32_t code : kCodes) {
    for (NsfPatch patch : outOfReach) {
      EXPECT_FALSE(patternOf(code, false).computeValues(patch, values, sumOfSquares));
    }
  }
  for (NsfPatch patch : withoutOrientation) {
    EXPECT_FALSE(patternOf(16, true).computeValues(patch, values, sumOfSquares));
  }
  NsfPatch patch = {40, 40, 2, 0};
  // No integral was set.
  EXPECT_FALSE(NsfSamplingPattern(16, false).computeValues(patch, values, sumOfSquares));
}

/// An integral image with room for a single wavelet of the orientation estimate at scale 1.
TEST_F(NsfSamplingPatternTest, AGradientJustShortOfTheDiagonalKeepsItsDirection) {
  // The last entry is the lower right corner and entry 4 the upper right, which holds -1 modulo
  // 2^32. Subtracting it adds 1 to the right half, while the upper half becomes 1 and is taken
  // from the lower: 6528001 against 6527999.
  std::array<uint32_t, 25> entries{};
  entries[24] = 6528000;
  entries[4] = ~0u;
  const Matrix<const uint32_t> view(entries.data(), 5, 5);
  ASSERT_EQ(HaarSampler(view).at(2, 2, 2).gx, 6528001);
  ASSERT_EQ(HaarSampler(view).at(2, 2, 2).gy, 6527999);

  NsfSamplingPattern pattern(16, true);
  pattern.setIntegral(view, 0);
  NsfPatch patch = {2, 2, 1, 0};
  float sumOfSquares = 0;
  ASSERT_TRUE(pattern.computeValues(patch, values, sumOfSquares));
  EXPECT_NEAR(patch.angle, std::numbers::pi / 4, 1e-6);
}

TEST_F(NsfSamplingPatternTest, EntriesMayWrap) {
  const Matrix<const uint32_t> plain = entriesOf(*integral);
  const NsfPatch given = {48, 41, 3, 0};
  NsfPatch patch = given;
  NsfValues expected{};
  float sumOfSquares = 0;
  ASSERT_TRUE(patternOf(16, true).computeValues(patch, expected, sumOfSquares));

  for (const uint32_t wrapsAt : {0u, 1u << 31}) {
    std::vector<uint32_t> entries(plain.data(), plain.data() + plain.capacity());
    // A constant added to the entries cancels in box sums, which are differences modulo 2^32. The
    // shift puts the entry at the patch's centre at 0 or at 2^31, so that sums around it cross the
    // unsigned or the signed limit.
    for (uint32_t& entry : entries) entry += wrapsAt - plain(41, 48);
    NsfSamplingPattern pattern(16, true);
    pattern.setIntegral({entries.data(), plain.rows(), plain.cols()}, 0);
    // The previous call replaced the angle with its estimate, so each round starts from the given
    // patch.
    patch = given;
    ASSERT_TRUE(pattern.computeValues(patch, values, sumOfSquares));
    EXPECT_EQ(values, expected);
  }
}

}  // namespace
}  // namespace vopa
