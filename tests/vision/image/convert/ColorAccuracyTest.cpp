/*
 * Bounds the error of colour conversions by running a square of random pixels through them and
 * comparing each pixel with an exact formula. The exact functions turn three input bytes into
 * three doubles, and worstError takes the largest difference over the pixels that a filter
 * accepts. The lookup tables and the Lab distance are checked directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "convertBytes.h"
#include "support/Random.h"
#include "vision/image/convert/Cielab.h"
#include "vision/image/convert/IntensityCorrectionLUTs.h"

// The fixed-point and tabulated colour arithmetic against the standards in double precision.

namespace vopa {
namespace {

using namespace media;
using test::Bytes;
using test::convertBytes;
using Triple = std::array<double, 3>;

constexpr int kSide = 256;
constexpr int kPixels = kSide * kSide;

// The fixed seed gives the same pixels on each run, so the measured errors don't vary against
// their limits.
Bytes noise(PixelFormat format) { return test::Random(4).bytes(bufferSize(format, kSide, kSide)); }

Bytes converted(const Bytes& bytes, PixelFormat from, PixelFormat to) {
  // If a conversion fails, a buffer of the expected size stands in, so worstError can still index
  // it and the failure shows as an error too large.
  return convertBytes(bytes, kSide, kSide, from, to).value_or(Bytes(bufferSize(to, kSide, kSide)));
}

double largestError(const uint8_t* actual, const Triple& exact) {
  double error = 0;
  // The exact value is clamped because a byte can't leave 0 to 255: 300 against a stored 255 is no
  // error.
  for (int k = 0; k < 3; ++k)
    error = std::max(error, std::abs(actual[k] - std::clamp(exact[k], 0.0, 255.0)));
  return error;
}

Triple exactYcc(const uint8_t* rgb) {
  const double y = 0.299 * rgb[0] + 0.587 * rgb[1] + 0.114 * rgb[2];
  // The divisors are 2 * (1 - 0.114) and 2 * (1 - 0.299), which bring both differences into a
  // range of 1 byte around 128.
  return {y, 128 + (rgb[2] - y) / 1.772, 128 + (rgb[0] - y) / 1.402};
}

Triple exactRgb(const uint8_t* ycc) {
  const double red = ycc[0] + 1.402 * (ycc[2] - 128);
  const double blue = ycc[0] + 1.772 * (ycc[1] - 128);
  // Green comes from solving the luma equation in exactYcc, once red and blue are known.
  return {red, (ycc[0] - 0.299 * red - 0.114 * blue) / 0.587, blue};
}

double exactLinear(double encoded) {
  return encoded > 0.04045 ? std::pow((encoded + 0.055) / 1.055, 2.4) : encoded / 12.92;
}

// Both branches meet at the threshold: the cube root of 216 / 24389 is 6 / 29, and (8 + 16) / 116
// is the same.
double exactF(double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116; }

Triple exactLab(const uint8_t* rgb) {
  const double r = exactLinear(rgb[0] / 255.0);
  const double g = exactLinear(rgb[1] / 255.0);
  const double b = exactLinear(rgb[2] / 255.0);
  const double fx = exactF((0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047);
  const double fy = exactF(0.2126 * r + 0.7152 * g + 0.0722 * b);
  const double fz = exactF((0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883);
  // Lightness stays on its scale of 0 to 100, while a and b are moved up by 128 to fit a byte.
  // White comes out near 100, 128, 128.
  return {116 * fy - 16, 128 + 500 * (fx - fy), 128 + 200 * (fy - fz)};
}

/// The largest error, over the pixels of `input` that `counts` accepts, of the first three bytes.
template <class Filter>
double worstError(const Bytes& input, const Bytes& output, Triple (*exact)(const uint8_t*),
                  Filter counts) {
  double worst = 0;
  for (size_t i = 0; i < kPixels; ++i) {
    // The bytes per pixel follow from the buffer sizes, so input and output may differ, say 4 and
    // 3. This holds only for formats that keep a pixel's bytes together.
    const uint8_t* pixel = &input[i * (input.size() / kPixels)];
    if (counts(pixel))
      worst = std::max(worst, largestError(&output[i * (output.size() / kPixels)], exact(pixel)));
  }
  return worst;
}

bool all(const uint8_t*) { return true; }

TEST(ColorAccuracy, EncodesYCbCrToTheNearestLevel) {
  const Bytes rgb = noise(FORMAT_RGB24);
  // Rounding to the nearest level alone costs up to 0.5.
  EXPECT_LE(worstError(rgb, converted(rgb, FORMAT_RGB24, FORMAT_YCbCr), exactYcc, all), 0.51);
}

TEST(ColorAccuracy, Decodes420WithinALevelAndAHalf) {
  const Bytes frame = noise(FORMAT_YUV420SP);
  // The reference starts from the YCbCr conversion of the same frame, so each pixel is judged by
  // the chroma that was assigned to it there.
  EXPECT_LE(worstError(converted(frame, FORMAT_YUV420SP, FORMAT_YCbCr),
                       converted(frame, FORMAT_YUV420SP, FORMAT_RGBA32), exactRgb, all),
            1.4);
}

TEST(ColorAccuracy, TabulatedLabIsCoarseOnlyForDarkColors) {
  const Bytes rgba = noise(FORMAT_RGBA32);
  const Bytes lab = converted(rgba, FORMAT_RGBA32, FORMAT_Lab);
  const auto isBright = [](const uint8_t* rgb) {
    return std::min({rgb[0], rgb[1], rgb[2]}) >= 128;
  };
  EXPECT_LE(worstError(rgba, lab, exactLab, isBright), 1.1);
  EXPECT_LE(worstError(rgba, lab, exactLab, all), 7.3);
}

TEST(ColorAccuracy, LabOfACameraFrameIsExactWithItsChromaSwapped) {
  const Bytes frame = noise(FORMAT_YUV420SP);
  Bytes swapped = frame;
  // The chroma pairs start after the luma plane. Lab from the frame as it stands has to match the
  // colours that RGBA shows once each pair is swapped.
  for (size_t i = kPixels; i < swapped.size(); i += 2) std::swap(swapped[i], swapped[i + 1]);
  const Bytes rgba = converted(swapped, FORMAT_YUV420SP, FORMAT_RGBA32);
  for (const PixelFormat format : {FORMAT_Lab, FORMAT_Lab32}) {
    EXPECT_LE(worstError(rgba, converted(frame, FORMAT_YUV420SP, format), exactLab, all), 0.501);
  }
}

TEST(ColorAccuracy, HsvSurvivesARoundTrip) {
  // Saturation is truncated on the way there and the levels on the way back.
  const Bytes rgba = noise(FORMAT_RGBA32);
  const Bytes back =
      converted(converted(rgba, FORMAT_RGBA32, FORMAT_HSV), FORMAT_HSV, FORMAT_RGBA32);
  const auto same = [](const uint8_t* rgb) {
    return Triple{1.0 * rgb[0], 1.0 * rgb[1], 1.0 * rgb[2]};
  };
  EXPECT_LE(worstError(rgba, back, same, all), 1);
  // HSV has no alpha, so the noise in the fourth byte is lost and the pixel comes back opaque.
  EXPECT_EQ(back[3], 255);
}

TEST(ColorAccuracy, TablesFollowTheirCurves) {
  // The sampling positions are a running float sum, which drifts by parts in a hundred thousand.
  const auto expectCurve = [](const Vector<float>& table, double (*curve)(double), double scale) {
    ASSERT_EQ(table.size(), 4096);
    // The curve is sampled at i / 4094, and entry 4095 repeats the last sample. Dividing by the
    // scale lets one tolerance serve all tables.
    for (int i = 0; i <= 4094; ++i) ASSERT_NEAR(table[i] / scale, curve(i / 4094.0), 1e-4) << i;
    EXPECT_EQ(table[4095], table[4094]);
    // Half a step past entry 0 must give the mean of the first two entries, and positions outside
    // 0 to 1 are held to the ends.
    EXPECT_FLOAT_EQ(interpolateLUT(table, 0.5f / 4094), (table[0] + table[1]) / 2);
    EXPECT_EQ(interpolateLUT(table, -1), table[0]);
    EXPECT_EQ(interpolateLUT(table, 2), table[4095]);
  };
  expectCurve(get_sRGB_LUT_inverse(255), exactLinear, 255);
  expectCurve(get_sRGB_LUT_inverse(65535), exactLinear, 65535);
  expectCurve(get_Lab_f_LUT(), exactF, 1);
  EXPECT_TRUE(get_sRGB_LUT_inverse(1023).empty());
}

TEST(ColorAccuracy, LabDistanceIsEuclidean) {
  const float a[] = {1, -2, 3};
  const float b[] = {3, 1, -3};
  // The differences are 2, 3 and 6, and 4 + 9 + 36 = 49.
  EXPECT_EQ(labDistance(a, b), 7);
}

}  // namespace
}  // namespace vopa
