/*
 * Inverts, rotates and factorises 3 x 3 transforms. The determinant expands along the first row,
 * and the two inverses share one routine that divides cofactors by it and differ only in what they
 * return for a singular matrix. The singular value decomposition is handed to the general SVD
 * class and its factors are copied back.
 */
#include "base/math/Matrix3x3.h"

#include <algorithm>
#include <cmath>

#include "base/core/Logger.h"
#include "base/math/SVD.h"
#include "base/math/scalar.h"

namespace vopa {
namespace {

constexpr float kSingularDeterminant = 1e-6f;

/// The signed minor of element (r, c): taking rows and columns cyclically supplies the sign.
float cofactor(const Matrix3x3& m, int r, int c) {
  // For (0, 1) the rows are 1, 2 and the columns 2, 0, which gives m(1, 2) * m(2, 0) - m(1, 0) *
  // m(2, 2), the minus sign included.
  const int r1 = (r + 1) % 3, r2 = (r + 2) % 3;
  const int c1 = (c + 1) % 3, c2 = (c + 2) % 3;
  return differenceOfProducts(m(r1, c1), m(r2, c2), m(r1, c2), m(r2, c1));
}

Matrix3x3 inverseOr(const Matrix3x3& m, const Matrix3x3& fallback) {
  const float det = m.determinant();
  // Negated so that a NaN determinant also gives the fallback.
  if (!(std::abs(det) > kSingularDeterminant)) return fallback;
  Matrix3x3 result;
  for (int r = 0; r < 3; ++r) {
    // The swapped indices transpose the cofactors, as the inverse requires.
    for (int c = 0; c < 3; ++c) result(r, c) = cofactor(m, c, r) / det;
  }
  return result;
}

Matrix3x3 rotationAbout(const Vector3f& axis, float s, float c) {
  // About a coordinate axis that coordinate stays exactly as it is.
  const auto directed = [s](float component) { return component < 0 ? -s : s; };
  // The zero axis ends here too, before the division by its norm.
  if (axis.y == 0 && axis.z == 0) return {1, 0, 0, 0, c, directed(axis.x), 0, -directed(axis.x), c};
  if (axis.x == 0 && axis.z == 0) return {c, 0, -directed(axis.y), 0, 1, 0, directed(axis.y), 0, c};
  if (axis.x == 0 && axis.y == 0) return {c, directed(axis.z), 0, -directed(axis.z), c, 0, 0, 0, 1};

  const auto [x, y, z] = axis / axis.norm();
  const float t = 1 - c;
  return Matrix3x3::fromRows({t * x * x + c, t * x * y + s * z, t * x * z - s * y},
                             {t * x * y - s * z, t * y * y + c, t * y * z + s * x},
                             {t * x * z + s * y, t * y * z - s * x, t * z * z + c});
}

}  // namespace

float Matrix3x3::determinant() const {
  return std::fma(m[2], cofactor(*this, 0, 2),
                  std::fma(m[1], cofactor(*this, 0, 1), m[0] * cofactor(*this, 0, 0)));
}

bool Matrix3x3::isFinite() const {
  return std::all_of(m, m + 9, [](float element) { return std::isfinite(element); });
}

Matrix3x3 Matrix3x3::inverse() const { return inverseOr(*this, zero); }

Matrix3x3 Matrix3x3::inverseOrIdentity() const { return inverseOr(*this, identity); }

void Matrix3x3::rotate(const Vector3f& axis, float angle) {
  *this = rotationAbout(axis, fastSin(angle), fastCos(angle)) * *this;
}

bool Matrix3x3::svd(Matrix3x3& vt, Vector3f& s, Matrix3x3& ut) const {
  Matrix3x3 elements = *this;
  SVD factors = SVD::fromMatrix(Matrix<float>(elements.data(), 3, 3));
  const Matrix<float>& u = factors.leftSingularVectors();
  // Returning before the loop keeps the outputs untouched on failure.
  if (u.empty()) {
    VOPA_LOG_INFO_AT("Matrix3x3.cpp", 325, "svd", "SVD decompose failed");
    return false;
  }
  for (int r = 0; r < 3; ++r) {
    s[r] = factors.singularValues()[r];
    for (int c = 0; c < 3; ++c) {
      vt(r, c) = factors.rightSingularVectors()(c, r);
      ut(r, c) = u(c, r);
    }
  }
  return true;
}

// A pure turn gives twice its sine and twice its cosine, and atan2 ignores the common factor.
float rollOf(const Matrix3x3& transform) {
  return std::atan2(transform(0, 1) - transform(1, 0), transform(0, 0) + transform(1, 1));
}

}  // namespace vopa
