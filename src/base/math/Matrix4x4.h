#pragma once

#include "base/math/Matrix3x3.h"
#include "base/math/smallVectors.h"

namespace vopa {

/// A pose or a projection: sixteen floats, row by row, all zero unless given.
///
/// Points are rows, `p * m`. So a pose has its rotation in the upper left block and its translation
/// in the bottom row, and `a * b` applies `a` first.
struct Matrix4x4 {
  float m[16] = {};

  static const Matrix4x4 zero;
  static const Matrix4x4 identity;

  /// The pose that takes a point p to p * rotation + translation.
  static constexpr Matrix4x4 fromRotationTranslation(const Matrix3x3& rotation,
                                                     const Vector3f& translation) {
    Matrix4x4 pose;
    pose.setRotation(rotation);
    pose.setRow(3, homogeneous(translation));
    return pose;
  }

  constexpr float& operator[](int i) { return m[i]; }
  constexpr float operator[](int i) const { return m[i]; }
  constexpr float& operator()(int r, int c) { return m[4 * r + c]; }
  constexpr float operator()(int r, int c) const { return m[4 * r + c]; }
  constexpr float* data() { return m; }
  constexpr const float* data() const { return m; }

  constexpr Vector4f row(int r) const {
    return {m[4 * r], m[4 * r + 1], m[4 * r + 2], m[4 * r + 3]};
  }
  constexpr void setRow(int r, const Vector4f& v) {
    for (int c = 0; c < 4; ++c) (*this)(r, c) = v[c];
  }

  constexpr Matrix3x3 rotation() const {
    return Matrix3x3::fromRows(row(0).xyz(), row(1).xyz(), row(2).xyz());
  }
  constexpr Vector3f translation() const { return row(3).xyz(); }

  /// These two leave the other elements as they are.
  constexpr void setRotation(const Matrix3x3& block) {
    for (int i = 0; i < 9; ++i) (*this)(i / 3, i % 3) = block[i];
  }
  constexpr void setTranslation(const Vector3f& t) { setRow(3, {t.x, t.y, t.z, m[15]}); }

  /// Puts a translation in front of this transform.
  void translate(const Vector3f& t);

  float determinant() const;
  /// `identity` when the determinant's magnitude is below 1e-10.
  Matrix4x4 inverse() const;

  friend constexpr bool operator==(const Matrix4x4&, const Matrix4x4&) = default;
};

inline constexpr Matrix4x4 Matrix4x4::zero{};
inline constexpr Matrix4x4 Matrix4x4::identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

constexpr Vector4f operator*(const Vector4f& v, const Matrix4x4& m) {
  return v.x * m.row(0) + v.y * m.row(1) + v.z * m.row(2) + v.w * m.row(3);
}

constexpr Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) {
  Matrix4x4 product;
  for (int r = 0; r < 4; ++r) product.setRow(r, a.row(r) * b);
  return product;
}
constexpr Matrix4x4& operator*=(Matrix4x4& a, const Matrix4x4& b) { return a = a * b; }

}  // namespace vopa
