/*
 * Measures and tests correspondences by geometry alone, before a model is needed.
 * pointPairNormalisation() sends both sides through measureSide(), which finds a line from the
 * covariance of the points. The triangle and quad tests share the product of signed areas and
 * differ in their bound and in how many triangles they try.
 */
#include "vision/pose/Correspondence.h"

#include <algorithm>
#include <cmath>

#include "base/math/scalar.h"

namespace vopa {
namespace {

constexpr float kMaxAngleError = 0.5235988f;
// The two bounds are reciprocal, 1 / 0.51 = 1.9607843, so swapping the keypoints and inverting the
// scale gives the same verdict.
constexpr float kMinScaleAgreement = 0.51f;
constexpr float kMaxScaleAgreement = 1.9607843f;

constexpr double kMinCrossVariance = 0.001;
constexpr float kMinTriangleProduct = 1e-6f;
constexpr float kMinQuadProduct = 0.001f;

// Shifts by one turn at most, so the result is within half a turn for inputs up to three half
// turns: 6 becomes about -0.28.
float wrapOnce(float angle) {
  if (angle < -kPi) return angle + 2 * kPi;
  return angle > kPi ? angle - 2 * kPi : angle;
}

/// False when the points of this side lie on a line.
bool measureSide(std::span<const Correspondence> records, Vector3f Correspondence::*side,
                 PointSpread& out) {
  double x = 0, y = 0, xx = 0, xy = 0, yy = 0;
  for (const Correspondence& record : records) {
    const double px = (record.*side).x;
    const double py = (record.*side).y;
    x += px;
    y += py;
    xx += px * px;
    xy += px * py;
    yy += py * py;
  }
  const auto count = static_cast<double>(records.size());
  const double meanX = x / count;
  const double meanY = y / count;
  const double varianceX = xx / count - meanX * meanX;
  const double varianceY = yy / count - meanY * meanY;
  const double covariance = xy / count - meanX * meanY;
  const double trace = std::max(varianceX + varianceY, 0.0);
  out = {{static_cast<float>(meanX), static_cast<float>(meanY)},
         static_cast<float>(std::sqrt(trace))};

  // As a hypotenuse, trace^2 - 4 det cannot round below zero for an evenly spread set.
  const double eigenvalueGap = std::hypot(varianceX - varianceY, 2 * covariance);
  // The trace less the gap is twice the smaller variance along the principal axes. Variances of
  // 0.25 and 0.25 give 0.5 and pass; 1 and 0 give 0, a line.
  return trace - eigenvalueGap > kMinCrossVariance;
}

float doubledArea(const Vector3f& a, const Vector3f& b, const Vector3f& c) {
  const Vector2f corner = a.dehomogenized();
  return (b.dehomogenized() - corner).cross(c.dehomogenized() - corner);
}

}  // namespace

float ScaleAngleRecord::rotation() const { return wrapOnce(toAngle - fromAngle); }

bool ScaleAngleRecord::agreesWith(float scale, float angle) const {
  const float agreement = toScale / (scale * fromScale);
  return std::abs(wrapOnce(angle - (toAngle - fromAngle))) <= kMaxAngleError &&
         agreement > kMinScaleAgreement && agreement < kMaxScaleAgreement;
}

bool pointPairNormalisation(std::span<const Correspondence> records, PointPairSpread& out) {
  if (records.empty()) return false;
  // Both sides are measured before the verdicts are joined, so that `out` is complete even when
  // the first fails.
  const bool fromSpansPlane = measureSide(records, &Correspondence::from, out.from);
  const bool toSpansPlane = measureSide(records, &Correspondence::to, out.to);
  return fromSpansPlane && toSpansPlane;
}

float triangleOrientationProduct(const Correspondence& a, const Correspondence& b,
                                 const Correspondence& c) {
  return doubledArea(a.from, b.from, c.from) * doubledArea(a.to, b.to, c.to);
}

bool isTriangleConsistent(const Correspondence& a, const Correspondence& b,
                          const Correspondence& c) {
  return triangleOrientationProduct(a, b, c) > kMinTriangleProduct;
}

bool isQuadConsistent(const Correspondence& a, const Correspondence& b, const Correspondence& c,
                      const Correspondence& d) {
  // Each triangle leaves out a different point, so a single fold or three points on a line is
  // enough to fail.
  return triangleOrientationProduct(b, a, c) > kMinQuadProduct &&
         triangleOrientationProduct(b, a, d) > kMinQuadProduct &&
         triangleOrientationProduct(c, a, d) > kMinQuadProduct &&
         triangleOrientationProduct(c, b, d) > kMinQuadProduct;
}

}  // namespace vopa
