#pragma once

#include <optional>
#include <span>
#include <vector>

#include "base/math/Matrix3x3.h"
#include "vision/pose/Correspondence.h"

namespace vopa {

/// A camera motion and the plane through which it induces a homography:
/// H / H(2, 2) = distance * (rotation + transpose(normal) * translation).
struct PlanarMotion {
  Matrix3x3 rotation;
  Vector3f translation;
  Vector3f normal;
  float distance = 1;
};

/// Splits a homography by its singular values (Faugeras and Lustman, 1988). Of the four planes it
/// takes one that has every inlier's `from` in front of it, nearest to `previousNormal`; that
/// normal itself when there is no such plane or the camera only turned. `inlierMask` has an entry
/// for each record. None when H(2, 2) is 0, the rank is below 2 or the result is not finite.
[[nodiscard]] std::optional<PlanarMotion> decomposeHomography(
    const Matrix3x3& homography, std::span<const Correspondence> records,
    const std::vector<bool>& inlierMask, const Vector3f& previousNormal);

}  // namespace vopa
