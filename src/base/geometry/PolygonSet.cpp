/*
 * Answers ray, area and on-surface queries by going through flat faces in the order they were
 * added. Hits are found on a face's world-frame plane, then carried into the face's own frame,
 * where the outline lies at z = 1. visibleArea() instead carries the outline to the camera.
 */
#include "base/geometry/PolygonSet.h"

#include <algorithm>
#include <utility>

namespace vopa {
namespace {

bool isWithinOutline(const PolygonSet::Face& face, const Vector3f& worldPoint) {
  return face.polygon.contains(face.transform.apply(worldPoint).dehomogenized());
}

// Negative distances are inside, so the larger of two wins: -0.2 replaces -0.5. Once `best` is
// negative, no outside hit passes the last test.
bool isBetterHit(float distance, float best) {
  if (distance < 0) return best > 0 || best < distance;
  return 0 < distance && distance < best;
}

}  // namespace

void PolygonSet::addFace(const RigidTransform& transform, const Polygon& polygon) {
  if (polygon.empty()) return;
  Face face{transform, polygon, {}};
  // visibleArea() tells front from back by the sign of the area, which needs one winding for all
  // faces.
  face.polygon.makeCounterClockwise();
  const RigidTransform faceToWorld = transform.inverse();
  // Row 2 is the face's z axis in the world; negated, it points back towards the face's camera.
  face.plane.setPlane(-faceToWorld.rotation().row(2), faceToWorld.apply({0, 0, 1}));
  mFaces.push_back(std::move(face));
}

float PolygonSet::rayIntersection(const Vector2f& imagePoint, const RigidTransform& pose,
                                  Vector3f& point) const {
  float best = kNoDistance;
  for (const Face& face : mFaces) {
    Vector3f hit;
    if (!isHit(face.plane.rayIntersection(imagePoint, pose, hit))) continue;
    const float distance = face.polygon.signedDistance(face.transform.apply(hit));
    if (isBetterHit(distance, best)) {
      best = distance;
      point = hit;
    }
  }
  return best;
}

bool PolygonSet::tangentPlane(const Vector2f& imagePoint, const RigidTransform& pose, float& depth,
                              Vector3f& normal) const {
  for (const Face& face : mFaces) {
    Vector3f hit;
    if (isHit(face.plane.rayIntersection(imagePoint, pose, hit)) && isWithinOutline(face, hit)) {
      // The first face added wins, even if a later one is nearer.
      return face.plane.tangentPlane(imagePoint, pose, depth, normal);
    }
  }
  return false;
}

float PolygonSet::visibleArea(const RigidTransform& pose, const Polygon& imagePolygon) const {
  float sum = 0;
  for (const Face& face : mFaces) {
    const RigidTransform faceToCamera = RigidTransform::relative(pose, face.transform);
    // A face seen from behind appears clockwise.
    sum += std::max(0.0f, face.polygon.visibleArea(faceToCamera, imagePolygon));
  }
  return sum;
}

bool PolygonSet::isOnSurface(const Vector3f& point, Vector3f& normal) const {
  return std::any_of(mFaces.begin(), mFaces.end(), [&](const Face& face) {
    return face.plane.isOnSurface(point, normal) && isWithinOutline(face, point);
  });
}

}  // namespace vopa
