#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "base/geometry/Quaternion.h"
#include "base/math/Matrix4x4.h"
#include "support/Random.h"
#include "vision/pose/CameraPoseCalculator.h"

namespace vopa::test {

using Records = std::vector<Correspondence>;
using Indices = std::vector<uint32_t>;

/// The pose that turns by `turn.norm()` radians about `turn` and then shifts.
inline Matrix4x4 makePose(const Vector3f& turn, const Vector3f& shift = {}) {
  const float angle = turn.norm();
  const Vector3f axis = angle > 0 ? turn * (std::sin(angle / 2) / angle) : turn;
  const Quaternion rotation{axis.x, axis.y, axis.z, std::cos(angle / 2)};
  return Matrix4x4::fromRotationTranslation(rotation.toRotation(), shift);
}

inline Vector3f randomVector(Random& random, float extent) {
  return {random.real(-extent, extent), random.real(-extent, extent), random.real(-extent, extent)};
}

/// A point and its ray.
inline Correspondence observe(const Vector3f& point, const Matrix4x4& pose) {
  return {point, homogeneous((point * pose.rotation() + pose.translation()).dehomogenized())};
}

/// Points of the unit square in the plane z = 1, or up to `relief` behind it, and their rays.
inline Records observeRandomPoints(Random& random, int count, const Matrix4x4& pose,
                                   float relief = 0) {
  Records records;
  for (int i = 0; i < count; ++i) {
    const Vector3f point{random.real(-0.5f, 0.5f), random.real(-0.5f, 0.5f),
                         1 + random.real(0, relief)};
    records.push_back(observe(point, pose));
  }
  return records;
}

/// Throws the rays of three records in ten far off, and returns which records stay good.
inline std::vector<bool> plantOutliers(Random& random, Records& records) {
  std::vector<bool> isInlier(records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    isInlier[i] = i % 10 % 3 != 1;
    if (isInlier[i]) continue;
    const float direction = random.real(0, 6.28f);
    records[i].to +=
        random.real(0.3f, 0.6f) * Vector3f{std::cos(direction), std::sin(direction), 0};
  }
  return isInlier;
}

inline uint32_t countOf(const std::vector<bool>& mask) {
  return static_cast<uint32_t>(std::count(mask.begin(), mask.end(), true));
}

/// Estimates without qualities, on a sequence of rand() that does not depend on earlier tests.
inline uint32_t estimateOn(CameraPoseCalculator& estimator, const Records& records,
                           RobustMethod method = RobustMethod::kAutomatic) {
  std::srand(1);
  std::vector<bool> mask;
  return estimator.estimateFrom(records, mask, {}, method);
}

/// The largest difference between the elements of two matrices; infinite if one is NaN.
template <class FixedMatrix>
float maxDifference(const FixedMatrix& a, const FixedMatrix& b) {
  float largest = 0;
  for (size_t i = 0; i < std::size(a.m); ++i) {
    const float difference = std::abs(a.m[i] - b.m[i]);
    largest = std::isnan(difference) ? INFINITY : std::max(largest, difference);
  }
  return largest;
}

}  // namespace vopa::test
