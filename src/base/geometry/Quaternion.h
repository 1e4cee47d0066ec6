#pragma once

#include "base/math/Matrix3x3.h"
#include "base/math/smallVectors.h"

namespace vopa {

/// A rotation v -> q v q*, with vector part (x, y, z) and scalar part w; the identity by default.
/// Every normalisation uses fastInvSqrt(). The zero quaternion is no rotation, and nothing checks.
struct Quaternion {
  float x = 0;
  float y = 0;
  float z = 0;
  float w = 1;

  /// The shortest rotation that takes the direction of `a` to that of `b`; neither may be zero.
  /// Opposite directions give a half turn about an axis in the xy plane.
  static Quaternion fromTwoVectors(const Vector3f& a, const Vector3f& b);
  /// The unit quaternion that turns v into `v * rotation`.
  static Quaternion fromRotation(const Matrix3x3& rotation);
  /// Along the shorter arc from `from` (t = 0) to `to` (t = 1), which need not be of unit length.
  /// The result's length is within 1e-4 of 1.
  static Quaternion slerp(Quaternion from, Quaternion to, float t);

  void set(bool normalise, float newX, float newY, float newZ, float newW);
  void assign(const Quaternion& other) { *this = other; }
  void normalize();

  constexpr float dot(const Quaternion& other) const {
    return x * other.x + y * other.y + z * other.z + w * other.w;
  }
  constexpr float squaredNorm() const { return dot(*this); }
  constexpr Quaternion conjugate() const { return {-x, -y, -z, w}; }
  Quaternion inverse() const;

  /// `v` rotated. Normalises this quaternion first if its length has drifted from 1.
  Vector3f rotate(const Vector3f& v);

  /// The matrix of the normalised quaternion; the identity when the length is at most 0.001.
  Matrix3x3 toRotation() const;
  /// The partial derivatives of `squaredNorm() * toRotation()`, a quadratic in x, y, z and w.
  void rotationDerivatives(Matrix3x3& dX, Matrix3x3& dY, Matrix3x3& dZ, Matrix3x3& dW) const;

  friend constexpr bool operator==(const Quaternion&, const Quaternion&) = default;
};

/// The Hamilton product: the rotation `b` followed by `a`, the opposite order to matrices.
Quaternion operator*(const Quaternion& a, const Quaternion& b);

}  // namespace vopa
