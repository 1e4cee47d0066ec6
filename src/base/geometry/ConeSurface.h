#pragma once

#include <optional>

#include "base/geometry/Ray.h"
#include "base/geometry/Surface.h"

namespace vopa {

/// The mantle of a truncated cone, or of a cylinder when the radii are equal. In its local frame
/// the axis is y, with the top rim at y = 0 and the bottom rim at y = -height. Without height, as
/// it is until set, it is never hit.
///
/// Its surface coordinates (u, v) unroll a cylinder, with the origin at half height on the +x side
/// and the seam on the -x side: u is the arc length, growing towards +z, and v grows with y.
class ConeSurface final : public Surface {
 public:
  /// `pose` takes world points into the local frame.
  void set(const RigidTransform& pose, float topRadius, float height, float bottomRadius);
  ConeSurface& assign(const ConeSurface& other) { return *this = other; }

  const RigidTransform& pose() const { return mPose; }
  float topRadius() const { return mTopRadius; }
  float height() const { return mHeight; }
  float bottomRadius() const { return mBottomRadius; }

  /// The first point where a ray in the local frame meets the endless cone; false unless that lies
  /// between the rims. A ray that starts on the axis never hits.
  [[nodiscard]] bool intersectLocalRay(const Ray& ray, Vector3f& hit) const;

  /// kHit or kMiss; a miss leaves `point` alone.
  float rayIntersection(const Vector2f& imagePoint, const RigidTransform& cameraPose,
                        Vector3f& point) const override;
  /// Only for hits on the outside.
  [[nodiscard]] bool tangentPlane(const Vector2f& imagePoint, const RigidTransform& cameraPose,
                                  float& depth, Vector3f& normal) const override;
  /// Replaces `pose2` by a camera that faces the tangent plane from a distance of 1, placed so that
  /// it sees the hit at the hit's surface coordinates. A true cone is unrolled with its top radius
  /// at every height.
  [[nodiscard]] bool planeHomography(const Vector2f& imagePoint, const RigidTransform& pose1,
                                     RigidTransform& pose2, Matrix3x3& homography) const override;
  /// Always 0: the area of a curved surface is not measured.
  float visibleArea(const RigidTransform&, const Polygon&) const override { return 0; }
  /// Ignores the camera. False for a true cone and for coordinates off the mantle.
  [[nodiscard]] bool surfaceToWorld(const Vector2f& surfacePoint, Vector3f& point,
                                    const RigidTransform& cameraPose) const override;
  /// Deliberately tests only the height: any point between the rims' planes gets the outward normal
  /// of its side.
  [[nodiscard]] bool isOnSurface(const Vector3f& point, Vector3f& normal) const override;

 private:
  bool isCylinder() const;
  /// How much the radius grows per unit of y.
  float slope() const { return (mTopRadius - mBottomRadius) / mHeight; }
  float halfCircumference() const;
  bool isWithinMantle(const Vector2f& surfacePoint) const;

  std::optional<Vector3f> localHit(const Vector2f& imagePoint,
                                   const RigidTransform& cameraPose) const;
  Vector3f worldNormal(const Vector3f& localPoint) const;
  Vector2f unroll(const Vector3f& localPoint) const;

  float mTopRadius = 0;
  float mHeight = 0;
  float mBottomRadius = 0;
  RigidTransform mPose;
};

}  // namespace vopa
