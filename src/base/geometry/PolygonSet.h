#pragma once

#include <span>
#include <vector>

#include "base/geometry/Plane.h"
#include "base/geometry/Polygon.h"
#include "base/geometry/Surface.h"

namespace vopa {

/// A body made of flat faces, each visible from its front only. Faces do not hide one another.
class PolygonSet final : public Surface {
 public:
  /// An outline in the normalised image of some camera, standing at depth 1 and facing it.
  struct Face {
    /// The pose of that camera: world to face.
    RigidTransform transform;
    /// Counter-clockwise.
    Polygon polygon;
    /// The plane that carries the outline, in the world's frame.
    Plane plane;
  };

  std::span<const Face> faces() const { return mFaces; }

  /// A polygon without points is ignored.
  void addFace(const RigidTransform& transform, const Polygon& polygon);
  void assign(const PolygonSet& other) { *this = other; }

  /// The signed distance from a face's outline, in that face's coordinates. A hit inside a face
  /// beats any outside, and among its like the one nearest to its outline wins; one exactly on an
  /// outline does not count. kNoDistance, with `point` left alone, when none counts.
  float rayIntersection(const Vector2f& imagePoint, const RigidTransform& pose,
                        Vector3f& point) const override;
  /// Of the first face that is hit.
  [[nodiscard]] bool tangentPlane(const Vector2f& imagePoint, const RigidTransform& pose,
                                  float& depth, Vector3f& normal) const override;
  /// The sum over the faces that are turned towards the camera.
  float visibleArea(const RigidTransform& pose, const Polygon& imagePolygon) const override;
  /// `normal` may be written even when the answer is false.
  [[nodiscard]] bool isOnSurface(const Vector3f& point, Vector3f& normal) const override;

 private:
  std::vector<Face> mFaces;
};

}  // namespace vopa
