/*
 * Checks the mixed-radix transform of single lines, and the two-dimensional real transform built
 * for images, against a transform computed straight from the definition in double precision. Noise
 * serves as input, directDft and packedSpectrum supply the truth, and relativeError reduces the
 * difference to one number. The remaining tests pin down which sizes are accepted, what a refusal
 * leaves behind and which sizes are recommended.
 */
#include "base/math/Fourier.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <complex>
#include <numbers>
#include <vector>

#include "support/LogCapture.h"
#include "support/Random.h"

namespace vopa {
namespace {

using Exact = std::complex<double>;
using ::testing::ElementsAreArray;

/// The transform by its definition; `sign` is that of the exponent.
std::vector<Exact> directDft(const std::vector<Exact>& x, int sign) {
  const size_t n = x.size();
  std::vector<Exact> roots(n);
  for (size_t j = 0; j < n; ++j) {
    roots[j] = std::polar(1.0, sign * 2 * std::numbers::pi * double(j) / double(n));
  }
  std::vector<Exact> result(n);
  for (size_t k = 0; k < n; ++k) {
    // The roots repeat after n steps, so reducing j * k modulo n lets one table of n roots serve
    // for the whole sum. Nothing is divided by n in either direction.
    for (size_t j = 0; j < n; ++j) result[k] += x[j] * roots[j * k % n];
  }
  return result;
}

/// The root mean square of the error, over that of the truth.
double relativeError(const std::vector<Exact>& actual, const std::vector<Exact>& truth) {
  double error = 0;
  double size = 0;
  for (size_t i = 0; i < truth.size(); ++i) {
    error += std::norm(actual[i] - truth[i]);
    size += std::norm(truth[i]);
  }
  return std::sqrt(error / size);
}

std::vector<float> noise(int count) {
  // The count is also the seed, so equal sizes get equal samples.
  test::Random random(count);
  std::vector<float> samples(count);
  for (float& sample : samples) sample = random.real(-1, 1);
  return samples;
}

std::vector<Exact> asComplex(const std::vector<float>& pairs) {
  std::vector<Exact> values;
  // Real and imaginary parts alternate, so the number of floats must be even.
  for (size_t i = 0; i < pairs.size(); i += 2) values.emplace_back(pairs[i], pairs[i + 1]);
  return values;
}

/// The packed spectrum by its documented layout, from direct transforms.
std::vector<Exact> packedSpectrum(const std::vector<float>& image, int width, int height,
                                  bool leadingRows) {
  const int packedSide = leadingRows ? width : height;
  const int otherSide = leadingRows ? height : width;
  std::vector<std::vector<Exact>> full(packedSide, std::vector<Exact>(otherSide));
  for (int b = 0; b < otherSide; ++b) {
    std::vector<Exact> line(packedSide);
    for (int a = 0; a < packedSide; ++a)
      line[a] = image[leadingRows ? b * width + a : a * width + b];
    line = directDft(line, -1);
    for (int a = 0; a < packedSide; ++a) full[a][b] = line[a];
  }
  for (auto& line : full) line = directDft(line, -1);

  // A real image has a conjugate-symmetric spectrum, so half of the frequencies along the packed
  // side are enough. The packed result then takes as many floats as the image.
  const int half = packedSide / 2;
  std::vector<Exact> packed(half * otherSide);
  for (int a = 0; a < half; ++a) {
    for (int b = 0; b < otherSide; ++b) {
      Exact value = full[a == 0 && 2 * b > otherSide ? half : a][b];
      // At b = 0, and at the middle of an even side, both lines are real, so one complex number
      // holds the two values: frequency 0 as real part, frequency half as imaginary part.
      if (a == 0 && 2 * b % otherSide == 0) value.imag(full[half][b].real());
      packed[leadingRows ? b * half + a : a * width + b] = value;
    }
  }
  return packed;
}

TEST(Fft235, FactorizesOnlyPositiveSmoothNumbers) {
  Factors235 factors;
  ASSERT_TRUE(factorize235(1440, factors));
  EXPECT_EQ(std::tuple(factors.e2, factors.e3, factors.e5), std::tuple(5, 2, 1));
  // 14 contains the prime 7, and INT_MAX is itself prime.
  for (const int n : {14, 0, -4, INT_MIN, INT_MAX}) EXPECT_FALSE(factorize235(n, factors)) << n;
}

TEST(Fft235, ReversesTheTwosFirst) {
  const FftPlan plan = FftPlan::make(12).value();
  // The starts 0, 2, 1, 3 of the groups are two reversed bits, while the three entries inside a
  // group keep their order in steps of 4.
  EXPECT_THAT(std::vector(plan.permutation.data(), plan.permutation.data() + 12),
              ElementsAreArray({0, 4, 8, 2, 6, 10, 1, 5, 9, 3, 7, 11}));
}

TEST(Fft235, MatchesTheDirectTransformAtEveryLength) {
  for (int length = 1; length <= 1024; ++length) {
    const std::optional<FftPlan> plan = FftPlan::make(length);
    // Lengths with a prime factor above 5 have no plan and are passed over.
    if (!plan) continue;
    const std::vector<Exact> signal = asComplex(noise(2 * length));
    for (const int sign : {-1, 1}) {
      std::vector<Complex<float>> line;
      for (int j = 0; j < length; ++j) {
        // The transform works in place on input that is already permuted, and leaves its result in
        // natural order.
        const std::complex<float> value(signal[plan->permutation[j]]);
        line.push_back({value.real(), value.imag()});
      }
      (sign < 0 ? fft235Forward<float> : fft235Inverse<float>)(line.data(), *plan);
      std::vector<Exact> result;
      for (const auto& value : line) result.emplace_back(value.re, value.im);
      EXPECT_LT(relativeError(result, directDft(signal, sign)), 5e-6) << length << " " << sign;
    }
  }
}

TEST(Fourier, PacksTheDirectTransformAndUndoesIt) {
  // Odd lengths, partly filled bundles, and lines of one and two values.
  const std::pair<int, int> sizes[] = {{30, 18}, {18, 15}, {4, 2},   {2, 1},
                                       {2, 16},  {32, 1},  {64, 48}, {150, 45}};
  for (const auto& [packedSide, otherSide] : sizes) {
    for (const bool leadingRows : {true, false}) {
      const int width = leadingRows ? packedSide : otherSide;
      const int height = leadingRows ? otherSide : packedSide;
      SCOPED_TRACE(testing::Message() << width << "x" << height << " rows " << leadingRows);
      Fourier fourier;
      ASSERT_TRUE(fourier.init(height, width, leadingRows));
      const std::vector<float> image = noise(width * height);

      // Starting from NaN exposes elements that the transform does not write, because the error
      // then becomes NaN.
      std::vector<float> spectrum(image.size(), NAN);
      ASSERT_EQ(fourier.transform(image, spectrum, Fourier::kForward), 0);
      EXPECT_LT(
          relativeError(asComplex(spectrum), packedSpectrum(image, width, height, leadingRows)),
          5e-6);
      std::vector<float> restored(image.size(), NAN);
      ASSERT_EQ(fourier.transform(spectrum, restored, Fourier::kInverse), 0);
      // The forward direction matches the unscaled sum, so getting the image back means that the
      // inverse divides by the number of pixels.
      EXPECT_LT(relativeError(asComplex(restored), asComplex(image)), 1e-5);

      std::vector<float> data = image;
      ASSERT_EQ(fourier.transformInPlace(data, Fourier::kForward), 0);
      EXPECT_EQ(data, spectrum);
      // A direction of 0 gives the same result as kInverse, down to the last bit.
      ASSERT_EQ(fourier.transformInPlace(data, 0), 0);
      EXPECT_EQ(data, restored);
    }
  }
}

TEST(Fourier, AnOddPackedSideIsLoggedAndKeepsTheOldSize) {
  test::LogCapture log;
  Fourier fourier;
  ASSERT_TRUE(fourier.init(4, 6, true));
  EXPECT_FALSE(fourier.setSize(4, 9));
  EXPECT_TRUE(log.contains("setSize: In case of FFT with leading rows the width must be even"));
  std::vector<float> data(24, 2);
  // The refused width of 9 left the size 4x6 in force: the first element is the sum of 24 values
  // of 2.
  ASSERT_EQ(fourier.transformInPlace(data, Fourier::kForward), 0);
  EXPECT_NEAR(data[0], 48, 1e-4);

  EXPECT_FALSE(fourier.init(9, 4, false));
  EXPECT_TRUE(log.contains("In case of FFT with leading columns the height must be even"));
  // A failed init, unlike the failed setSize above, leaves no size to work with.
  EXPECT_EQ(fourier.transformInPlace(data, Fourier::kForward), -1);
}

TEST(Fourier, RefusesToTransformWithoutASizeOrEnoughRoom) {
  test::LogCapture log;
  const std::vector<float> image = noise(24);
  std::vector<float> data = image;
  Fourier fourier;
  for (const auto& [height, width] : {std::pair{4, 14}, {7, 6}, {0, 6}, {4, 0}, {0, 0}, {-4, -6}}) {
    ASSERT_TRUE(fourier.setSize(4, 6));
    EXPECT_FALSE(fourier.setSize(height, width));
    // The second call makes sure that a size just refused is not accepted for being unchanged.
    // These refusals also drop the valid 4x6 set before, and log nothing.
    EXPECT_FALSE(fourier.setSize(height, width));
    EXPECT_EQ(fourier.transformInPlace(data, Fourier::kForward), -1);
  }
  // A valid size of 30 values, but the buffer has 24.
  ASSERT_TRUE(fourier.setSize(5, 6));
  EXPECT_EQ(fourier.transformInPlace(data, Fourier::kForward), -1);
  EXPECT_EQ(data, image);
  EXPECT_TRUE(log.lines().empty());
}

TEST(Fourier, OptimalSizes) {
  const Fourier rows(true);
  const Fourier columns(false);
  // Sides are rounded down, 641 to 640 and 639 to 600, but 8102 falls to the power of two 4096. A
  // request of 1 yields 2048, so a result can exceed what was asked for.
  const std::pair<int, int> packed[] = {{640, 640},   {641, 640}, {639, 600}, {8101, 8100},
                                        {8102, 4096}, {3, 2},     {1, 2048},  {INT_MAX, 1 << 30}};
  const std::pair<int, int> plain[] = {{480, 480}, {479, 450},   {7, 6},       {5, 4},
                                       {3, 1},     {4051, 2048}, {8191, 4096}, {0, 1024}};
  for (const auto& [n, side] : packed) {
    EXPECT_EQ(rows.getOptimalWidth(n), side);
    EXPECT_EQ(columns.getOptimalHeight(n), side);
  }
  for (const auto& [n, side] : plain) {
    EXPECT_EQ(rows.getOptimalHeight(n), side);
    EXPECT_EQ(columns.getOptimalWidth(n), side);
  }
}

}  // namespace
}  // namespace vopa
