/*
 * Inverts 4 x 4 transforms by cofactors, each a signed 3 x 3 determinant: those of the first row
 * make up the determinant, and all sixteen, transposed, the inverse.
 */
#include "base/math/Matrix4x4.h"

#include <cmath>

namespace vopa {
namespace {

constexpr float kSingularDeterminant = 1e-10f;

/// The signed minor of element (r, c).
float cofactor(const Matrix4x4& m, int r, int c) {
  Matrix3x3 rest;
  for (int i = 0; i < 3; ++i) {
    // Skips row r and column c: with r = 1, i = 0, 1, 2 reads rows 0, 2, 3.
    for (int j = 0; j < 3; ++j) rest(i, j) = m(i < r ? i : i + 1, j < c ? j : j + 1);
  }
  return (r + c) % 2 == 0 ? rest.determinant() : -rest.determinant();
}

}  // namespace

void Matrix4x4::translate(const Vector3f& t) {
  *this = fromRotationTranslation(Matrix3x3::identity, t) * *this;
}

float Matrix4x4::determinant() const {
  float sum = 0;
  for (int c = 0; c < 4; ++c) sum = std::fma(m[c], cofactor(*this, 0, c), sum);
  return sum;
}

Matrix4x4 Matrix4x4::inverse() const {
  const float det = determinant();
  if (std::abs(det) < kSingularDeterminant) return identity;
  Matrix4x4 result;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) result(r, c) = cofactor(*this, c, r) / det;
  }
  return result;
}

}  // namespace vopa
