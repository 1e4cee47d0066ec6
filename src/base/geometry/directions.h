#pragma once

#include <algorithm>
#include <cmath>

#include "base/math/Matrix3x3.h"
#include "base/math/scalar.h"
#include "base/math/smallVectors.h"

namespace vopa {

/// `v` scaled to unit length by fastInvSqrt(), or as it is when shorter than 1e-7.
inline Vector3f fastNormalized(const Vector3f& v) {
  const float factor = fastInvSqrt(v.squaredNorm());
  return factor < 1e7f ? v * factor : v;
}

/// The arc cosine of a value that rounding may have carried past 1 or -1.
inline float clampedAcos(float cosine) { return std::acos(std::clamp(cosine, -1.0f, 1.0f)); }

/// The shortest rotation that takes (0, 0, 1) to a unit vector; the identity within 0.001 radians.
inline Matrix3x3 rotationFromZAxis(const Vector3f& direction) {
  Matrix3x3 rotation = Matrix3x3::identity;
  const float angle = clampedAcos(direction.z);
  if (angle > 0.001f) rotation.rotate(cross3({0, 0, 1}, direction), angle);
  return rotation;
}

}  // namespace vopa
