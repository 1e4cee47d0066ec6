/*
 * Checks the peak search on a correlation surface against a slow double precision reference. The
 * reference smooths the surface across its borders, takes the highest cell, refines it from its
 * neighbours and grades it by the spread outside a 5 by 5 window, so a lower metric means a
 * clearer peak. The other tests pin down ties, flat input and constant backgrounds.
 */
#include "vision/motion/PeakFinder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "support/Random.h"

namespace vopa {
namespace {

/// A surface in double precision that is indexed around its borders.
struct Torus {
  double& operator()(int x, int y) {
    // Adding one period before the modulo keeps indices down to minus one period valid: at width
    // 18, x = -1 lands on 17.
    return values[(y + height) % height * width + (x + width) % width];
  }

  int width;
  int height;
  std::vector<double> values;
};

CorrelationPeak naivePeak(const std::vector<float>& surface, int width, int height) {
  Torus raw{width, height, {surface.begin(), surface.end()}};
  Torus smooth = raw;
  for (int i = 0; i < width * height; ++i) {
    // With its own turn in the loop below, the centre weighs 4 against 1 for its eight neighbours,
    // hence the 12.
    double sum = 3 * raw.values[i];
    for (int k = 0; k < 9; ++k) sum += raw(i % width + k % 3 - 1, i / width + k / 3 - 1);
    smooth.values[i] = sum / 12;
  }
  const auto top = std::max_element(smooth.values.begin(), smooth.values.end());
  const double range = *top - *std::min_element(smooth.values.begin(), smooth.values.end());
  const int x = static_cast<int>(top - smooth.values.begin()) % width;
  const int y = static_cast<int>(top - smooth.values.begin()) / width;
  // Positions past half the period turn negative: with period 18, 9 stays and 10 becomes -8. The
  // fraction is the vertex of a parabola: 0.5 before, 1 at the top and 0.7 after give +0.125.
  const auto refine = [&](int at, int period, double before, double after) {
    return static_cast<float>((at > period / 2 ? at - period : at) +
                              (before - after) / (2 * (before + after - 2 * *top)));
  };
  CorrelationPeak peak{refine(x, width, smooth(x - 1, y), smooth(x + 1, y)),
                       refine(y, height, smooth(x, y - 1), smooth(x, y + 1))};

  // This must follow the refinement and the range, which read these cells. Both sides must be at
  // least 5, or fewer than 25 distinct cells would be cleared.
  for (int k = 0; k < 25; ++k) smooth(x + k % 5 - 2, y + k / 5 - 2) = 0;
  double mean = 0;
  double meanSquare = 0;
  for (const double value : smooth.values) {
    mean += value / (width * height - 25);
    meanSquare += value * value / (width * height - 25);
  }
  peak.metric = static_cast<float>(std::sqrt(meanSquare - mean * mean) / range);
  return peak;
}

TEST(PeakFinder, AgreesWithANaiveSearchWhereverThePeakLies) {
  test::Random random(1);
  for (const Size size : {Size(18, 9), Size(8, 6), Size(40, 10)}) {
    PeakFinder finder(size);
    std::vector<float> surface(size_t{size.width} * size.height);
    for (size_t spike = 0; spike < surface.size(); ++spike) {
      for (float& value : surface) value = random.real(-0.05f, 0.1f);
      // Smoothing leaves the spike at least 0.3 and a neighbour at most 0.175, so the noise cannot
      // move the peak.
      surface[spike] = 1;
      const CorrelationPeak expected = naivePeak(surface, size.width, size.height);
      const CorrelationPeak peak = finder.find(surface.data());
      ASSERT_NEAR(peak.x, expected.x, 1e-4) << spike;
      ASSERT_NEAR(peak.y, expected.y, 1e-4) << spike;
      ASSERT_NEAR(peak.metric, expected.metric, 1e-5) << spike;
    }
  }
}

TEST(PeakFinder, PrefersTheFirstOfEqualPeaksAndGradesAFlatSurfaceAsUseless) {
  const Size size(20, 20);
  PeakFinder finder(size);
  std::vector<float> surface(400, 0.25f);
  EXPECT_EQ(finder.find(surface.data()).metric, 0.5f);

  // The spikes lie at (1, 9), (5, 3) and (10, 3), and their smoothed surroundings do not touch, so
  // the tops tie and row order decides.
  surface[9 * 20 + 1] = surface[3 * 20 + 5] = surface[3 * 20 + 10] = 1;
  const CorrelationPeak peak = finder.find(surface.data());
  EXPECT_EQ(peak.x, 5);
  EXPECT_EQ(peak.y, 3);
}

TEST(PeakFinder, GradesALoneSpikeAsPerfectOnAnyLevel) {
  PeakFinder finder({12, 12});
  for (int step = 0; step < 50; ++step) {
    std::vector<float> surface(144, 0.002f * static_cast<float>(step));
    surface[30] += 1;
    EXPECT_LT(finder.find(surface.data()).metric, 1e-3f) << step;
  }
}

}  // namespace
}  // namespace vopa
