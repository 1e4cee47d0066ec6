/*
 * Builds, blends and applies rotations held as quaternions. Matrices here act on row vectors, so
 * their off-diagonal signs are the transpose of the column-vector form. Normalisation is
 * approximate, which is why slerp() repeats it and rotate() checks the length before relying on
 * it.
 */
#include "base/geometry/Quaternion.h"

#include <cmath>

#include "base/math/scalar.h"

namespace vopa {
namespace {

constexpr float kTolerance = 1e-6f;

/// Keeps the sine that slerp divides by away from 0 for nearly equal rotations.
constexpr float kMaxSlerpCosine = 0.9999f;

Quaternion scaled(const Quaternion& q, float factor) {
  return {q.x * factor, q.y * factor, q.z * factor, q.w * factor};
}

Quaternion halfTurnAcross(const Vector3f& v) {
  // With x negligible, the x axis is already perpendicular to v. Otherwise (y, -x, 0) is, since
  // its dot product with v cancels.
  if (!(v.x * v.x >= kTolerance * v.squaredNorm())) return {1, 0, 0, 0};
  const float length = std::hypot(v.y, v.x);
  return {v.y / length, -v.x / length, 0, 0};
}

/// Takes the square root for a component that the diagonal shows to be large, and the other three
/// from the off-diagonal elements, so that nothing is divided by a small number.
Quaternion solveForLargeComponent(const Matrix3x3& r) {
  // In each branch s is four times the component solved for. When the trace is not positive, the
  // largest of x, y and z is at least 0.5 for a rotation, so s is at least 2. A half turn about x
  // has diagonal (1, -1, -1), giving s = 4 and x = 1.
  const float trace = r[0] + r[4] + r[8];
  if (trace > 0) {
    const float s = 2 * std::sqrt(trace + 1);
    return {(r[5] - r[7]) / s, (r[6] - r[2]) / s, (r[1] - r[3]) / s, s / 4};
  }
  if (r[0] > r[4] && r[0] > r[8]) {
    const float s = 2 * std::sqrt(1 + r[0] - r[4] - r[8]);
    return {s / 4, (r[3] + r[1]) / s, (r[2] + r[6]) / s, (r[5] - r[7]) / s};
  }
  if (r[4] > r[8]) {
    const float s = 2 * std::sqrt(1 + r[4] - r[0] - r[8]);
    return {(r[3] + r[1]) / s, s / 4, (r[7] + r[5]) / s, (r[6] - r[2]) / s};
  }
  const float s = 2 * std::sqrt(1 + r[8] - r[0] - r[4]);
  return {(r[6] + r[2]) / s, (r[7] + r[5]) / s, s / 4, (r[1] - r[3]) / s};
}

}  // namespace

Quaternion Quaternion::fromTwoVectors(const Vector3f& a, const Vector3f& b) {
  const float halfInverseLengths = fastInvSqrt(4 * a.squaredNorm() * b.squaredNorm());
  // This is (1 + cos) / 2, the squared cosine of half the angle. Perpendicular vectors give 0.5,
  // so w is about 0.707. Near 0 the vectors are opposite and their cross product no longer yields
  // an axis.
  const float squaredHalfCosine = dot3(a, b) * halfInverseLengths + 0.5f;
  if (!(squaredHalfCosine >= kTolerance)) return halfTurnAcross(a);
  const float halfCosine = std::sqrt(squaredHalfCosine);
  // The cross product's length carries sin(angle); dividing by twice the half cosine leaves
  // sin(angle / 2).
  const Vector3f axis = cross3(a, b) * (halfInverseLengths / halfCosine);
  return {axis.x, axis.y, axis.z, halfCosine};
}

Quaternion Quaternion::fromRotation(const Matrix3x3& rotation) {
  Quaternion q = solveForLargeComponent(rotation);
  q.normalize();
  return q;
}

Quaternion Quaternion::slerp(Quaternion from, Quaternion to, float t) {
  // The second pass refines the approximate inverse square root of the first.
  for (int pass = 0; pass < 2; ++pass) {
    from.normalize();
    to.normalize();
  }
  const float cosine = from.dot(to);
  // q and -q are the same rotation; flipping one selects the shorter arc.
  if (cosine < 0) to = scaled(to, -1);
  // The cap also keeps acos() within its domain when rounding lifts the cosine above 1. The angle
  // is then at least about 0.014.
  const float angle = std::acos(minOf(std::abs(cosine), kMaxSlerpCosine));
  const Quaternion a = scaled(from, fastSin((1 - t) * angle) / fastSin(angle));
  const Quaternion b = scaled(to, fastSin(t * angle) / fastSin(angle));
  return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}

void Quaternion::set(bool normalise, float newX, float newY, float newZ, float newW) {
  *this = {newX, newY, newZ, newW};
  if (normalise) normalize();
}

void Quaternion::normalize() { *this = scaled(*this, fastInvSqrt(squaredNorm())); }

Quaternion Quaternion::inverse() const {
  const float divisor = squaredNorm();
  return {-x / divisor, -y / divisor, -z / divisor, w / divisor};
}

Vector3f Quaternion::rotate(const Vector3f& v) {
  // q v q* scales v by the squared length, so that must be 1.
  if (std::abs(squaredNorm() - 1) > kTolerance) normalize();
  const Quaternion rotated = *this * Quaternion{v.x, v.y, v.z, 0} * conjugate();
  return {rotated.x, rotated.y, rotated.z};
}

Matrix3x3 Quaternion::toRotation() const {
  // Dividing by the squared length normalises without a square root. For (0, 0, 1, 1) s is 1, and
  // the first row becomes (0, 1, 0): a quarter turn from x to y.
  const float s = squaredNorm() > kTolerance ? 2 / squaredNorm() : 0;
  return Matrix3x3::fromRows({1 - s * (y * y + z * z), s * (x * y + w * z), s * (x * z - w * y)},
                             {s * (x * y - w * z), 1 - s * (x * x + z * z), s * (y * z + w * x)},
                             {s * (x * z + w * y), s * (y * z - w * x), 1 - s * (x * x + y * y)});
}

void Quaternion::rotationDerivatives(Matrix3x3& dX, Matrix3x3& dY, Matrix3x3& dZ,
                                     Matrix3x3& dW) const {
  // Without the division by the squared length, each element is quadratic, so these derivatives
  // are linear; the first diagonal element is x² + w² - y² - z².
  dX = 2 * Matrix3x3::fromRows({x, y, z}, {y, -x, w}, {z, -w, -x});
  dY = 2 * Matrix3x3::fromRows({-y, x, -w}, {x, y, z}, {w, z, -y});
  dZ = 2 * Matrix3x3::fromRows({-z, w, x}, {-w, -z, y}, {x, y, z});
  dW = 2 * Matrix3x3::fromRows({w, z, -y}, {-z, w, x}, {y, -x, w});
}

// Eight multiplications instead of sixteen: one for each component and four that all share.
Quaternion operator*(const Quaternion& a, const Quaternion& b) {
  // Half of p + q is a.x b.x + a.z b.y, and half of r + s is a.w b.w - a.y b.z; such sums cancel
  // the unwanted terms of each component's own product.
  const float p = (a.x + a.z) * (b.x + b.y);
  const float q = (a.x - a.z) * (b.x - b.y);
  const float r = (a.w + a.y) * (b.w - b.z);
  const float s = (a.w - a.y) * (b.w + b.z);
  return {.x = (a.w + a.x) * (b.w + b.x) - (p + q + r + s) / 2,
          .y = (a.w - a.x) * (b.y + b.z) + (p - q + r - s) / 2,
          .z = (a.y + a.z) * (b.w - b.x) + (p - q - r + s) / 2,
          .w = (a.z - a.y) * (b.y - b.z) + (-p - q + r + s) / 2};
}

}  // namespace vopa
