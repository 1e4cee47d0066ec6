#include "base/geometry/Surface.h"

#include <cmath>

namespace vopa {
namespace {

constexpr float kMinPlaneOffset = 1e-6f;
/// A plane faces a camera when the z of its normal is at most this.
constexpr float kFacingLimit = -0.001f;

}  // namespace

float Surface::hitTest(const Vector2f& imagePoint, const RigidTransform& pose) const {
  Vector3f point;
  return rayIntersection(imagePoint, pose, point);
}

bool Surface::planeHomography(const Vector2f& imagePoint, const RigidTransform& pose1,
                              RigidTransform& pose2, Matrix3x3& homography) const {
  float depth = 0;
  Vector3f normal;
  if (!tangentPlane(imagePoint, pose1, depth, normal)) return false;

  // In camera 1 the plane is normal . p + offset = 0.
  const float offset = -depth * normal.dot(homogeneous(imagePoint));
  const RigidTransform firstToSecond = RigidTransform::relative(pose2, pose1);
  const Matrix3x3& rotation = firstToSecond.rotation();
  if (std::abs(offset) < kMinPlaneOffset || (normal * rotation).z > kFacingLimit) return false;

  for (int row = 0; row < 3; ++row) {
    homography.setRow(row, rotation.row(row) - normal[row] * firstToSecond.translation() / offset);
  }
  return true;
}

bool Surface::surfaceToWorld(const Vector2f& surfacePoint, Vector3f& point,
                             const RigidTransform& pose) const {
  point = pose.inverse().apply(homogeneous(surfacePoint));
  return true;
}

}  // namespace vopa
