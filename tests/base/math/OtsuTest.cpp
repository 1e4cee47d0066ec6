/*
 * Compares the threshold and the spread between the two classes with values worked out by hand,
 * for small sets, for NaNs and infinities, and for very large classes. Captured log lines count
 * the NaNs that were skipped.
 */
#include "base/math/Otsu.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

#include "support/LogCapture.h"

namespace vopa {
namespace {

TEST(Otsu, SplitsSmallSetsAndSkipsEveryNaN) {
  struct Case {
    std::vector<float> values;
    OtsuResult result;
    int nans;
  };
  // Sign bit and payload are set, so comparing with one fixed NaN pattern would miss it.
  const auto oddNaN = std::bit_cast<float>(0xffc12345u);
  // For 1, 5, 9 both splits score 1/3 * 2/3 * 6^2 = 8. The lower one is kept, with its threshold
  // halfway between 1 and 5.
  Case cases[] = {
      {{3}, {3, 0}, 0},
      {{3, 1}, {2, 0}, 0},
      {{0, 1, 0, 1}, {0.5f, 0.5f}, 0},
      {{2, 2, 2}, {2, 0}, 0},
      {{1, NAN, 5, 9, oddNaN}, {3, std::sqrt(8.0f)}, 2},
      {{NAN, NAN}, {0, 0}, 2},
      {{-INFINITY, 0, INFINITY}, {0, 0}, 0},
  };
  for (Case& c : cases) {
    test::LogCapture log;
    const OtsuResult result = getOtsuSmoothResult(c.values.data(), c.values.size());
    EXPECT_EQ(result.threshold, c.result.threshold);
    EXPECT_EQ(result.betweenClassSigma, c.result.betweenClassSigma);
    EXPECT_EQ(log.count("INFO Otsu.cpp(203): getOtsuSmoothResult: Not a number encountered\n"),
              c.nans);
  }

  test::LogCapture log;
  EXPECT_EQ(getOtsuSmoothResult(nullptr, 5).threshold, 0);
  EXPECT_TRUE(log.contains("ERROR Otsu.cpp(195): getOtsuSmoothResult: Input array is null\n"));
}

TEST(Otsu, TheProductOfLargeClassesDoesNotWrap) {
  // 70,000 * 70,000 is 4.9e9, more than 32 bits hold.
  std::vector<float> values(70'000, 0);
  values.resize(140'000, 1);
  const OtsuResult result = getOtsuSmoothResult(values.data(), values.size());
  EXPECT_EQ(result.threshold, 0.5f);
  EXPECT_FLOAT_EQ(result.betweenClassSigma, 0.5f);
}

}  // namespace
}  // namespace vopa
