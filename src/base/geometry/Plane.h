#pragma once

#include "base/geometry/Surface.h"

namespace vopa {

/// An unbounded plane. Rays hit only its front, the side that the normal points to. Until it is set
/// its normal is zero: every ray misses it and every point lies on it.
class Plane final : public Surface {
 public:
  /// `normal` may have any length. False when it is shorter than 0.001; both arguments are then
  /// stored as they are and the rotation keeps its value.
  bool setPlane(const Vector3f& normal, const Vector3f& point);

  const Vector3f& point() const { return mPoint; }
  /// Of unit length.
  const Vector3f& normal() const { return mNormal; }
  /// Takes (0, 0, 1) to the normal.
  const Matrix3x3& rotation() const { return mRotation; }

  /// Stricter than rayIntersection() about rays that graze the plane.
  float hitTest(const Vector2f& imagePoint, const RigidTransform& pose) const override;
  /// kHit or kMiss; a miss leaves `point` alone.
  float rayIntersection(const Vector2f& imagePoint, const RigidTransform& pose,
                        Vector3f& point) const override;
  [[nodiscard]] bool tangentPlane(const Vector2f& imagePoint, const RigidTransform& pose,
                                  float& depth, Vector3f& normal) const override;
  /// The signed area of `imagePolygon` on the plane's side of the horizon; the back counts too.
  float visibleArea(const RigidTransform& pose, const Polygon& imagePolygon) const override;
  /// Within 0.001.
  [[nodiscard]] bool isOnSurface(const Vector3f& point, Vector3f& normal) const override;

 private:
  Vector3f mPoint;
  Matrix3x3 mRotation = Matrix3x3::identity;
  Vector3f mNormal;
};

}  // namespace vopa
