#pragma once

#include "base/math/smallVectors.h"

namespace vopa {

/// A rotation or a homography: nine floats, row by row, all zero unless given.
///
/// Points are rows, `p * m`. So a translation is in the bottom row, and `a * b` applies `a` first.
struct Matrix3x3 {
  float m[9] = {};

  static const Matrix3x3 zero;
  static const Matrix3x3 identity;

  static constexpr Matrix3x3 fromRows(const Vector3f& a, const Vector3f& b, const Vector3f& c) {
    return {a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z};
  }

  /// Shifts by (tx, ty), then shrinks by the factor 1 + c.
  static constexpr Matrix3x3 shiftScale(float tx, float ty, float c) {
    return {1, 0, 0, 0, 1, 0, tx, ty, 1 + c};
  }

  constexpr float& operator[](int i) { return m[i]; }
  constexpr float operator[](int i) const { return m[i]; }
  constexpr float& operator()(int r, int c) { return m[3 * r + c]; }
  constexpr float operator()(int r, int c) const { return m[3 * r + c]; }
  constexpr float* data() { return m; }
  constexpr const float* data() const { return m; }

  constexpr Vector3f row(int r) const { return {m[3 * r], m[3 * r + 1], m[3 * r + 2]}; }
  constexpr Vector3f column(int c) const { return {m[c], m[3 + c], m[6 + c]}; }
  constexpr void setRow(int r, const Vector3f& v) {
    for (int c = 0; c < 3; ++c) (*this)(r, c) = v[c];
  }

  constexpr Matrix3x3 transposed() const { return fromRows(column(0), column(1), column(2)); }
  float determinant() const;
  /// False when an element is infinite or NaN.
  bool isFinite() const;

  /// `zero` unless the determinant's magnitude is above 1e-6.
  Matrix3x3 inverse() const;
  /// The same, but `identity` where there is no inverse: a motion that cannot be undone is none.
  Matrix3x3 inverseOrIdentity() const;

  /// Puts a right-handed rotation by `angle` radians about `axis` in front of this transform.
  /// The axis may have any length; the zero axis counts as x. Uses fastSin() and fastCos().
  void rotate(const Vector3f& axis, float angle);

  /// Finds this = transpose(ut) * diag(s) * vt, with `s` descending: the singular vectors are the
  /// rows of `vt` and `ut`. On failure (see SVD::decompose) logs and leaves all three as they were.
  [[nodiscard]] bool svd(Matrix3x3& vt, Vector3f& s, Matrix3x3& ut) const;

  /// The image of a point under this homography; not finite for a point on the horizon.
  constexpr Vector2f map(const Vector2f& point) const;

  friend constexpr bool operator==(const Matrix3x3&, const Matrix3x3&) = default;
};

inline constexpr Matrix3x3 Matrix3x3::zero{};
inline constexpr Matrix3x3 Matrix3x3::identity{1, 0, 0, 0, 1, 0, 0, 0, 1};

constexpr Vector3f operator*(const Vector3f& v, const Matrix3x3& m) {
  return v.x * m.row(0) + v.y * m.row(1) + v.z * m.row(2);
}

constexpr Matrix3x3 operator*(const Matrix3x3& a, const Matrix3x3& b) {
  return Matrix3x3::fromRows(a.row(0) * b, a.row(1) * b, a.row(2) * b);
}
constexpr Matrix3x3& operator*=(Matrix3x3& a, const Matrix3x3& b) { return a = a * b; }

constexpr Matrix3x3 operator*(Matrix3x3 m, float factor) {
  for (float& element : m.m) element *= factor;
  return m;
}
constexpr Matrix3x3 operator*(float factor, const Matrix3x3& m) { return m * factor; }
constexpr Matrix3x3 operator/(Matrix3x3 m, float divisor) {
  for (float& element : m.m) element /= divisor;
  return m;
}
constexpr Matrix3x3 operator+(Matrix3x3 a, const Matrix3x3& b) {
  for (int i = 0; i < 9; ++i) a[i] += b[i];
  return a;
}
constexpr Matrix3x3 operator-(Matrix3x3 a, const Matrix3x3& b) {
  for (int i = 0; i < 9; ++i) a[i] -= b[i];
  return a;
}

/// How far `transform` turns the x axis towards the y axis, in radians. Where it also shears, the
/// angle of the nearest rotation.
float rollOf(const Matrix3x3& transform);

constexpr Vector2f Matrix3x3::map(const Vector2f& point) const {
  return (homogeneous(point) * *this).dehomogenized();
}

}  // namespace vopa
