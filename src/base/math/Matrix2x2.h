/*
 * A small row-major 2 x 2 matrix with its determinant and inverse, applied to row vectors from the
 * right.
 */
#pragma once

#include <cmath>

#include "base/math/scalar.h"
#include "base/math/smallVectors.h"

namespace vopa {

/// Four floats, row by row.
struct Matrix2x2 {
  float m[4] = {};

  constexpr float& operator[](int i) { return m[i]; }
  constexpr float operator[](int i) const { return m[i]; }
  constexpr float& operator()(int row, int col) { return m[2 * row + col]; }
  constexpr float operator()(int row, int col) const { return m[2 * row + col]; }

  float determinant() const { return differenceOfProducts(m[0], m[3], m[1], m[2]); }

  /// The identity when the determinant's magnitude is at most 1e-10.
  Matrix2x2 inverse() const {
    const float det = determinant();
    if (std::abs(det) <= 1e-10f) return {1, 0, 0, 1};
    // Swaps the diagonal and negates the rest: {2, 0, 0, 4} has determinant 8 and gives {0.5, 0,
    // 0, 0.25}.
    return {m[3] / det, -m[1] / det, -m[2] / det, m[0] / det};
  }

  friend constexpr bool operator==(const Matrix2x2&, const Matrix2x2&) = default;
};

// (1, 0) picks out the first row, {m[0], m[1]}.
constexpr Vector2f operator*(const Vector2f& v, const Matrix2x2& m) {
  return {v.x * m[0] + v.y * m[2], v.x * m[1] + v.y * m[3]};
}

}  // namespace vopa
