/*
 * Checks how values are assigned to bins, how wrong bin counts are handled, and how joint counts,
 * their marginals and the entropy fit together. Expected entropies use the natural logarithm.
 */
#include "base/math/Histogram.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "support/LogCapture.h"

namespace vopa {
namespace {

TEST(Histogram, PutsValuesIntoTheirBins) {
  const Histogram perValue(0, 255, 256);
  // The range starts half a unit below the first value, which puts whole numbers in the middle of
  // their bins.
  EXPECT_EQ(perValue.min(), -0.5f);
  for (int value = 0; value < 256; ++value) EXPECT_EQ(perValue.binIndex(value), value);

  const Histogram coarse(0, 255, 64);
  // With four values to a bin, 3 is the last in bin 0 and 4 the first in bin 1. Values outside the
  // range go to the end bins.
  for (const auto& [value, bin] : {std::pair{-3, 0}, {3, 0}, {4, 1}, {255, 63}, {300, 63}}) {
    EXPECT_EQ(coarse.binIndex(value), bin) << value;
  }
  EXPECT_EQ(Histogram(INT_MIN, 1, 1024).binIndex(0), 1023);
  EXPECT_EQ(Histogram(INT_MAX, INT_MAX, 4).binIndex(0), 0);
}

TEST(Histogram, CorrectsItsBinCount) {
  test::LogCapture log;
  EXPECT_EQ(Histogram(0, 255, 2000).binsNum(), 1024);
  // The expected text includes the place in Histogram.cpp that logs it, so moving that statement
  // means updating this string.
  EXPECT_TRUE(log.contains("ERROR Histogram.cpp(62): Histogram: binsNum > maximum bins number."));
  EXPECT_FALSE(JointHistogram(0).add(0, 0, 1));
  EXPECT_EQ(log.count("Histogram.cpp(68): Histogram: Number of bins is incorrect."), 2);
}

TEST(JointHistogram, CountsCellsAndMarginals) {
  JointHistogram h(3);
  EXPECT_TRUE(h.add(2, 1, 5));
  EXPECT_TRUE(h.add(2, 0, 5));
  for (const auto& [x, y] : {std::pair{-1, 0}, {0, -1}, {3, 0}, {0, 3}})
    EXPECT_FALSE(h.add(x, y, 1));
  EXPECT_EQ(h.joint()(2, 1), 5u);
  EXPECT_EQ(h.marginalX().bins()[2], 10u);
  // Both additions have x = 2, so one bin holds everything and the entropy is 0; y is split evenly
  // over two bins, giving log 2.
  EXPECT_EQ(histogramEntropy(h.marginalX().bins()), 0);
  EXPECT_FLOAT_EQ(histogramEntropy(h.marginalY().bins()), std::log(2.0f));
  EXPECT_FLOAT_EQ(histogramEntropy(h.cells()), std::log(2.0f));

  h.reset();
  EXPECT_EQ(h.joint()(2, 1) + h.marginalX().bins()[2] + h.marginalY().bins()[1], 0u);
}

TEST(Histogram, Entropy) {
  const std::pair<std::vector<int32_t>, double> cases[] = {
      {{}, 0},
      {{0, 0}, 0},
      {{1, 0, 1, 1, 1}, std::log(4)},
      {{INT_MAX, INT_MAX}, std::log(2)},
      {{1, 1, 1, -1}, 1.5 * std::log(2)},
  };
  for (const auto& [counts, entropy] : cases) EXPECT_NEAR(histogramEntropy(counts), entropy, 1e-6);
}

}  // namespace
}  // namespace vopa
