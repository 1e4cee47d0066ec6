#include "base/geometry/Plane.h"

#include <cmath>
#include <optional>

#include "base/geometry/Polygon.h"
#include "base/geometry/Ray.h"
#include "base/geometry/directions.h"

namespace vopa {
namespace {

constexpr float kMinSquaredNormal = 1e-6f;
constexpr float kOnPlaneTolerance = 0.001f;

// A ray's slope is the dot product of its direction and the normal, negative towards the front.
constexpr float kMinSlope = 1e-6f;
constexpr float kMinHitTestSlope = 0.001f;

/// Where `ray` meets either side of the plane, unless it runs along it or away from it.
std::optional<Vector3f> meet(const Plane& plane, const Ray& ray) {
  const float slope = plane.normal().dot(ray.direction);
  if (!(std::abs(slope) > kMinSlope)) return std::nullopt;
  const float s = plane.normal().dot(plane.point() - ray.origin) / slope;
  if (!ray.isAhead(s)) return std::nullopt;
  return ray.at(s);
}

}  // namespace

bool Plane::setPlane(const Vector3f& normal, const Vector3f& point) {
  mPoint = point;
  mNormal = normal;
  if (mNormal.squaredNorm() < kMinSquaredNormal) return false;
  mNormal = fastNormalized(mNormal);
  mRotation = rotationFromZAxis(mNormal);
  return true;
}

float Plane::hitTest(const Vector2f& imagePoint, const RigidTransform& pose) const {
  const Ray ray = Ray::throughImagePoint(homogeneous(imagePoint), pose);
  return mNormal.dot(ray.direction) < -kMinHitTestSlope && meet(*this, ray) ? kHit : kMiss;
}

float Plane::rayIntersection(const Vector2f& imagePoint, const RigidTransform& pose,
                             Vector3f& point) const {
  const Ray ray = Ray::throughImagePoint(homogeneous(imagePoint), pose);
  const std::optional<Vector3f> hit = meet(*this, ray);
  if (!hit || mNormal.dot(ray.direction) > 0) return kMiss;
  point = *hit;
  return kHit;
}

bool Plane::tangentPlane(const Vector2f& imagePoint, const RigidTransform& pose, float& depth,
                         Vector3f& normal) const {
  Vector3f hit;
  if (!isHit(rayIntersection(imagePoint, pose, hit))) return false;
  depth = pose.apply(hit).z;
  normal = mNormal * pose.rotation();
  return true;
}

float Plane::visibleArea(const RigidTransform& pose, const Polygon& imagePolygon) const {
  if (imagePolygon.empty()) return 0;
  const auto seesPlane = [&](const Vector3f& imagePoint) {
    return meet(*this, Ray::throughImagePoint(imagePoint, pose)).has_value();
  };
  const auto horizonCrossing = [&](const Vector3f& from, const Vector3f& to) {
    const Vector3f horizon = fastNormalized(mNormal * pose.rotation());
    const Vector3f edge = lineThroughPoints(from.dehomogenized(), to.dehomogenized());
    return homogeneous(intersectLines(horizon, edge).dehomogenized());
  };

  Polygon visible;
  Vector3f from = imagePolygon.points().back();
  bool fromSees = seesPlane(from);
  for (const Vector3f& to : imagePolygon.points()) {
    const bool toSees = seesPlane(to);
    if (fromSees) visible.addPoint(from);
    if (fromSees != toSees) visible.addPoint(horizonCrossing(from, to));
    from = to;
    fromSees = toSees;
  }
  return visible.area();
}

bool Plane::isOnSurface(const Vector3f& point, Vector3f& normal) const {
  if (!(std::abs(mNormal.dot(point) - mNormal.dot(mPoint)) < kOnPlaneTolerance)) return false;
  normal = mNormal;
  return true;
}

}  // namespace vopa
