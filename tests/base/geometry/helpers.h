/*
 * Gives the geometry tests a tolerant comparison and random inputs that a seeded generator makes
 * repeatable.
 */
#pragma once

#include <gmock/gmock.h>

#include <cmath>

#include "base/geometry/RigidTransform.h"
#include "support/Random.h"

namespace vopa::test {

/// Compares small vectors or fixed-size matrices element by element.
template <class T>
testing::AssertionResult near(const T& actual, const T& expected, float tolerance = 1e-5f) {
  constexpr int kCount = sizeof(T) / sizeof(float);
  for (int i = 0; i < kCount; ++i) {
    // Written as a negated <= so that a NaN on either side counts as a difference.
    if (!(std::abs(actual[i] - expected[i]) <= tolerance)) {
      return testing::AssertionFailure()
             << "element " << i << " is " << actual[i] << " instead of " << expected[i];
    }
  }
  return testing::AssertionSuccess();
}

inline Vector3f randomVector(Random& random) {
  return {random.real(-1, 1), random.real(-1, 1), random.real(-1, 1)};
}

inline Quaternion randomRotation(Random& random) {
  // Braces fix the order of the four draws, so a seed yields the same rotation whatever the
  // compiler.
  Quaternion q{random.real(-1, 1), random.real(-1, 1), random.real(-1, 1), random.real(-1, 1)};
  q.normalize();
  return q;
}

}  // namespace vopa::test
