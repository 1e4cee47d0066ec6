/*
 * Shared tools for testing smoothers: they turn camera steps into smoothing records, run a
 * smoother on them and match the resulting crops. Links built here are in units of the VGA width,
 * so they suit only frames of that width.
 */
#pragma once

#include <gmock/gmock.h>

#include <cmath>
#include <vector>

#include "stabilizer/quadrangles.h"
#include "stabilizer/smoothers/StableRectOptimizer.h"

namespace vopa::test {

inline constexpr Size kVga{640, 480};

// Corners run from the top left by way of the top right, x before y, the order in which IsCrop
// lists its expected values.
inline std::vector<float> coordinatesOf(const Quadrangle& q) {
  return {q.x[0], q.y[0], q.x[1], q.y[1], q.x[2], q.y[2], q.x[3], q.y[3]};
}

/// Matches an upright crop.
inline auto IsCrop(float left, float top, float right, float bottom, float tolerance = 0.01f) {
  const std::vector<float> expected{left, top, right, top, right, bottom, left, bottom};
  return testing::ResultOf(coordinatesOf,
                           testing::Pointwise(testing::FloatNear(tolerance), expected));
}

/// The link of a VGA frame whose camera has moved by (x, y) pixels and turned by `roll`.
inline Matrix3x3 linkOf(float x, float y, float roll = 0) {
  const float c = std::cos(roll), s = std::sin(roll);
  // The shift sits in the last row, and both its parts are divided by the width: (64, 48) becomes
  // 0.1 and 0.075.
  return {c, s, 0, -s, c, 0, x / kVga.width, y / kVga.width, 1};
}

inline std::vector<SmoothingRecord> recordsOfSteps(const std::vector<Point>& steps) {
  std::vector<SmoothingRecord> records(steps.size());
  for (size_t i = 0; i < steps.size(); ++i) {
    // The step is stored both as a shift and as a link, so smoothers that read either one see the
    // same motion.
    records[i].setShift(steps[i]);
    records[i].H = linkOf(steps[i].x, steps[i].y);
  }
  return records;
}

struct Smoothed {
  bool ok = false;
  std::vector<SmoothingRecord> records;
  /// -1 where the smoother left it alone.
  Vector2f size{-1, -1};
};

inline Smoothed smooth(StableRectOptimizer& smoother, const std::vector<SmoothingRecord>& in,
                       bool looping = false, Size frameSize = kVga) {
  // Size and looping are set on every run, so a smoother used twice carries neither over from the
  // run before.
  smoother.setSize(frameSize.width, frameSize.height);
  smoother.setLooping(looping);
  Smoothed result;
  result.ok = smoother.calculate(in, result.records, result.size);
  return result;
}

}  // namespace vopa::test
