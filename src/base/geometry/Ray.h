#pragma once

#include "base/geometry/RigidTransform.h"
#include "base/math/smallVectors.h"

namespace vopa {

/// The points `origin + s * direction`; the direction may have any length.
struct Ray {
  Vector3f origin;
  Vector3f direction;

  /// In the world's frame, the ray through a homogeneous image point of the camera `pose`.
  static Ray throughImagePoint(const Vector3f& imagePoint, const RigidTransform& pose) {
    const RigidTransform cameraToWorld = pose.inverse();
    return {cameraToWorld.translation(), imagePoint * cameraToWorld.rotation()};
  }

  Vector3f at(float s) const { return origin + s * direction; }

  /// Whether at(s) lies ahead of the origin, or no further behind than rounding can put it.
  bool isAhead(float s) const { return s * direction.squaredNorm() > -1e-6f; }
};

}  // namespace vopa
