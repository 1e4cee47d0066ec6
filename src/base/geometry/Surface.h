#pragma once

#include <limits>

#include "base/geometry/RigidTransform.h"
#include "base/math/Matrix3x3.h"
#include "base/math/smallVectors.h"

namespace vopa {

class Polygon;

/// Something that 3-D figures are made of, seen through a camera `pose` (world to camera). Image
/// points are normalised: the viewing ray of (x, y) has the direction (x, y, 1) in the camera.
class Surface {
 public:
  /// What the ray tests answer: a hit is any value below kHitLimit. Surfaces with an outline give
  /// the signed distance from it, or kNoDistance without one to measure; the others kHit or kMiss.
  static constexpr float kHitLimit = 0.001f;
  static constexpr float kHit = -1;
  static constexpr float kMiss = 1;
  static constexpr float kNoDistance = std::numeric_limits<float>::max();

  static constexpr bool isHit(float answer) { return answer < kHitLimit; }

  virtual ~Surface() = default;

  /// Whether the viewing ray meets the surface in front of the camera; see isHit().
  virtual float hitTest(const Vector2f& imagePoint, const RigidTransform& pose) const;

  /// The same, and where in the world it does.
  virtual float rayIntersection(const Vector2f& imagePoint, const RigidTransform& pose,
                                Vector3f& point) const = 0;

  /// The z of the hit and the surface's normal there, both in the camera's frame. False on a miss.
  [[nodiscard]] virtual bool tangentPlane(const Vector2f& imagePoint, const RigidTransform& pose,
                                          float& depth, Vector3f& normal) const = 0;

  /// The homography from image 1 to image 2 that the tangent plane at the hit induces. False on a
  /// miss, for a plane through camera 1, and for one that does not face camera 2. Only ConeSurface
  /// writes `pose2`.
  [[nodiscard]] virtual bool planeHomography(const Vector2f& imagePoint,
                                             const RigidTransform& pose1, RigidTransform& pose2,
                                             Matrix3x3& homography) const;

  /// The area of the part of `imagePolygon` in which the surface is seen.
  virtual float visibleArea(const RigidTransform& pose, const Polygon& imagePolygon) const = 0;

  /// The world point with the given surface coordinates. For the flat surfaces those are the image
  /// coordinates, at depth 1, of the camera `pose`.
  [[nodiscard]] virtual bool surfaceToWorld(const Vector2f& surfacePoint, Vector3f& point,
                                            const RigidTransform& pose) const;

  /// Whether a world point lies on the surface, and then the normal there in the world's frame.
  [[nodiscard]] virtual bool isOnSurface(const Vector3f& point, Vector3f& normal) const = 0;

 protected:
  Surface() = default;
  Surface(const Surface&) = default;
  Surface& operator=(const Surface&) = default;
};

}  // namespace vopa
