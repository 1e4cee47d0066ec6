/*
 * Pins fast approximations of sine, cosine and inverse square root to exact floats at a few
 * points, and small integer and rounding helpers to their results at the edges of their ranges.
 */
#include "base/math/scalar.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

namespace vopa {
namespace {

TEST(Scalar, FastFunctionsKeepTheirExactBits) {
  EXPECT_EQ(fastSin(0), 0);
  EXPECT_EQ(fastCos(0), 0.99999923f);
  EXPECT_EQ(fastCos(kHalfPi), 0);
  // The difference of the bit patterns counts floats, so the two cosines lie two steps apart: the
  // approximation is not quite even.
  EXPECT_EQ(absDiff(std::bit_cast<int32_t>(fastCos(1)), std::bit_cast<int32_t>(fastCos(-1))), 2u);
  EXPECT_EQ(fastInvSqrt(1), std::nextafter(1.0f, 0.0f));
  EXPECT_EQ(fastInvSqrt(4), std::nextafter(0.5f, 0.0f));
  EXPECT_EQ(fastInvSqrt(100), std::nextafter(0.1f, 0.0f));
  EXPECT_TRUE(std::isfinite(fastInvSqrt(0)));
}

TEST(Scalar, FastSineFollowsTheSineInEveryQuadrant) {
  // From -13 to 13, a little over two full turns either way.
  for (int step = -1300; step <= 1300; ++step) {
    const float x = static_cast<float>(step) * 0.01f;
    EXPECT_NEAR(fastSin(x), std::sin(x), 2e-6) << x;
    EXPECT_EQ(fastSin(-x), -fastSin(x));
  }
  for (const float x : {NAN, INFINITY, 1e30f}) EXPECT_FALSE(std::isfinite(fastSin(x)));
}

TEST(Scalar, HelpersAtTheirLimits) {
  // A NaN comes through as the first argument but is passed over as the second.
  EXPECT_TRUE(std::isnan(minOf(NAN, 1.0f)) && std::isnan(maxOf(NAN, 1.0f)));
  EXPECT_EQ(minOf(1.0f, NAN), 1);
  EXPECT_EQ(maxOf(1.0f, NAN), 1);
  EXPECT_EQ(absDiff(INT_MIN, 0), 1u << 31);
  // The difference is 2^32 - 1, which wraps to -1 in 32 bits.
  EXPECT_EQ(absDiff(INT_MAX, INT_MIN), 1u);
  EXPECT_EQ(roundHalfUp(2.5f), 3);
  EXPECT_EQ(roundHalfUp(-2.5f), -2);
  EXPECT_EQ(roundHalfUp(1e20f), INT_MAX);
  EXPECT_EQ(roundHalfUp(-1e20f), INT_MIN);
  EXPECT_EQ(roundHalfUp(NAN), 0);
}

TEST(Scalar, RandomBelowDrawsTwiceOnlyForLargeBounds) {
  std::srand(5);
  uint32_t draws[5];
  // Records the sequence that the same seed replays below. Only the bound above INT_MAX uses up
  // two draws, and the product wraps in 32 bits.
  for (uint32_t& draw : draws) draw = static_cast<uint32_t>(std::rand());
  std::srand(5);
  EXPECT_EQ(randomBelow(0), draws[0]);
  EXPECT_EQ(randomBelow(INT_MAX), draws[1] % INT_MAX);
  EXPECT_EQ(randomBelow(3'000'000'000), (draws[2] + draws[3] * INT_MAX) % 3'000'000'000);
  EXPECT_EQ(randomBelow(7), draws[4] % 7);
}

}  // namespace
}  // namespace vopa
