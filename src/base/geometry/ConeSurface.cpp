#include "base/geometry/ConeSurface.h"

#include <cmath>

#include "base/geometry/Plane.h"
#include "base/geometry/directions.h"
#include "base/math/Polynomial.h"
#include "base/math/scalar.h"

namespace vopa {
namespace {

constexpr float kEpsilon = 1e-6f;
/// How far surface coordinates may lie beyond a rim or the seam.
constexpr float kMantleMargin = 0.001f;

std::optional<float> firstRootAhead(Polynomial polynomial) {
  std::optional<float> first;
  if (!polynomial.hasRealRoots()) return first;
  for (const double root : polynomial.roots().span()) {
    if (root >= 0 && (!first || root < *first)) first = static_cast<float>(root);
  }
  return first;
}

}  // namespace

void ConeSurface::set(const RigidTransform& pose, float topRadius, float height,
                      float bottomRadius) {
  mTopRadius = topRadius;
  mHeight = height;
  mBottomRadius = bottomRadius;
  mPose = pose;
}

bool ConeSurface::intersectLocalRay(const Ray& ray, Vector3f& hit) const {
  if (mHeight == 0) return false;
  const Vector2f offset{ray.origin.x, ray.origin.z};
  const Vector2f drift{ray.direction.x, ray.direction.z};
  const float widening = slope() * ray.origin.y;
  if (offset.squaredNorm() <= widening * widening) return false;

  // At s along the ray the distance from the axis is |offset + s * drift|, and the cone's radius is
  // radius + s * growth.
  const float radius = mTopRadius + widening;
  const float growth = slope() * ray.direction.y;
  const std::optional<float> s = firstRootAhead({offset.squaredNorm() - radius * radius,
                                                 2 * (offset.dot(drift) - growth * radius),
                                                 drift.squaredNorm() - growth * growth});
  if (!s) return false;
  hit = ray.at(*s);
  return hit.y * mHeight <= 0 && hit.y * mHeight >= -mHeight * mHeight;
}

float ConeSurface::rayIntersection(const Vector2f& imagePoint, const RigidTransform& cameraPose,
                                   Vector3f& point) const {
  const std::optional<Vector3f> hit = localHit(imagePoint, cameraPose);
  if (!hit) return kMiss;
  point = mPose.inverse().apply(*hit);
  return kHit;
}

bool ConeSurface::tangentPlane(const Vector2f& imagePoint, const RigidTransform& cameraPose,
                               float& depth, Vector3f& normal) const {
  const std::optional<Vector3f> hit = localHit(imagePoint, cameraPose);
  Plane tangent;
  return hit && tangent.setPlane(worldNormal(*hit), mPose.inverse().apply(*hit)) &&
         tangent.tangentPlane(imagePoint, cameraPose, depth, normal);
}

bool ConeSurface::planeHomography(const Vector2f& imagePoint, const RigidTransform& pose1,
                                  RigidTransform& pose2, Matrix3x3& homography) const {
  Vector3f hit;
  if (!isHit(rayIntersection(imagePoint, pose1, hit))) return false;
  const Vector2f unrolled = unroll(mPose.apply(hit));
  Vector3f normal;
  if (!isWithinMantle(unrolled) || !isOnSurface(hit, normal)) return false;
  if (normal.squaredNorm() < kEpsilon) return false;

  const Matrix3x3 rotation = rotationFromZAxis(-normal);
  const Vector3f centre = homogeneous(-unrolled) * rotation + hit + 2 * normal;
  pose2 = RigidTransform::fromRotationTranslation(rotation, centre).inverse();
  return Surface::planeHomography(imagePoint, pose1, pose2, homography);
}

bool ConeSurface::surfaceToWorld(const Vector2f& surfacePoint, Vector3f& point,
                                 const RigidTransform&) const {
  if (!isCylinder() || !isWithinMantle(surfacePoint)) return false;
  const float angle = (surfacePoint.x + halfCircumference()) / mTopRadius;
  point = mPose.inverse().apply(
      {-mTopRadius * fastCos(angle), surfacePoint.y - mHeight / 2, -mTopRadius * fastSin(angle)});
  return true;
}

bool ConeSurface::isOnSurface(const Vector3f& point, Vector3f& normal) const {
  const Vector3f local = mPose.apply(point);
  const bool betweenRims = local.y <= mHeight * kEpsilon && local.y >= -mHeight * (1 + kEpsilon);
  if (mHeight == 0 || !betweenRims) return false;
  normal = worldNormal(local);
  return true;
}

bool ConeSurface::isCylinder() const {
  return absDiff(mTopRadius, mBottomRadius) < mTopRadius * kEpsilon;
}

float ConeSurface::halfCircumference() const { return kPi * mTopRadius; }

bool ConeSurface::isWithinMantle(const Vector2f& surfacePoint) const {
  return std::abs(surfacePoint.x) <= halfCircumference() + kMantleMargin &&
         std::abs(surfacePoint.y) <= std::abs(mHeight / 2) + kMantleMargin;
}

std::optional<Vector3f> ConeSurface::localHit(const Vector2f& imagePoint,
                                              const RigidTransform& cameraPose) const {
  const Ray world = Ray::throughImagePoint(homogeneous(imagePoint), cameraPose);
  const Ray local{mPose.apply(world.origin), fastNormalized(world.direction * mPose.rotation())};
  Vector3f hit;
  if (!intersectLocalRay(local, hit)) return std::nullopt;
  return hit;
}

Vector3f ConeSurface::worldNormal(const Vector3f& localPoint) const {
  Vector3f outward = fastNormalized({localPoint.x, 0, localPoint.z});
  if (!isCylinder()) outward.y = -slope();
  return fastNormalized(outward * mPose.inverse().rotation());
}

Vector2f ConeSurface::unroll(const Vector3f& localPoint) const {
  const float fromSeam = clampedAcos(-localPoint.x / Vector2f{localPoint.x, localPoint.z}.norm());
  const float angle = localPoint.z < kEpsilon ? fromSeam : 2 * kPi - fromSeam;
  return {mTopRadius * angle - halfCircumference(), localPoint.y + mHeight / 2};
}

}  // namespace vopa
