/*
 * Computes a homography from four point pairs by going through the unit square: one matrix takes
 * the `from` corners to the square, a second takes the square to the `to` corners, and their
 * product does both. The general-position test comes first because it keeps the divisors of both
 * matrices away from zero.
 */
#include "vision/pose/fourPointHomography.h"

#include <array>
#include <cmath>
#include <limits>

namespace vopa {
namespace {

using Corners = std::array<Vector3f, 4>;

/// Whether the determinant of the three points stands out from the rounding error of its terms.
bool spanTriangle(const Vector3f& a, const Vector3f& b, const Vector3f& c) {
  float termMagnitudes = 0;
  for (int i = 0; i < 3; ++i) {
    const int j = (i + 1) % 3;
    const int k = (i + 2) % 3;
    termMagnitudes += (std::abs(a[i] * b[j]) + std::abs(a[j] * b[i])) * std::abs(c[k]);
  }
  // Scaling a point scales both sides alike, so the test does not depend on homogeneous factors.
  // Infinite or NaN coordinates make the comparison false.
  return std::abs(dot3(cross3(a, b), c)) > std::numeric_limits<float>::epsilon() * termMagnitudes;
}

bool inGeneralPosition(const Corners& p) {
  return spanTriangle(p[0], p[1], p[2]) && spanTriangle(p[0], p[1], p[3]) &&
         spanTriangle(p[0], p[2], p[3]) && spanTriangle(p[1], p[2], p[3]);
}

/// Takes the corners to (0, 0), (1, 0), (1, 1) and (0, 1).
Matrix3x3 toUnitSquare(const Corners& p) {
  const Vector3f top = cross3(p[0], p[1]);
  const Vector3f right = cross3(p[1], p[2]);
  const Vector3f left = cross3(p[3], p[0]);
  // Each cross product is a line that gives 0 for its own two corners. The factors make left equal
  // top at p[2], and right equal top at p[3], so those corners get y = 1 after division by left +
  // right.
  const Vector3f scaledLeft = dot3(top, p[2]) / dot3(left, p[2]) * left;
  const Vector3f scaledRight = dot3(top, p[3]) / dot3(right, p[3]) * right;
  return Matrix3x3::fromRows(scaledLeft, top, scaledLeft + scaledRight).transposed();
}

/// The way back, up to a factor.
Matrix3x3 fromUnitSquare(const Corners& q) {
  const Vector3f right = cross3(q[1], q[2]);
  const Vector3f bottom = cross3(q[2], q[3]);
  // The factors on q[1] and q[3] are chosen so that alongX + alongY + q[0] lies on both the right
  // and the bottom line, and thus is a multiple of q[2].
  const Vector3f alongX = dot3(bottom, q[0]) / dot3(bottom, q[1]) * q[1] - q[0];
  const Vector3f alongY = dot3(right, q[0]) / dot3(right, q[3]) * q[3] - q[0];
  return Matrix3x3::fromRows(alongX, alongY, q[0]);
}

}  // namespace

bool homographyFromFourPoints(const Correspondence& c0, const Correspondence& c1,
                              const Correspondence& c2, const Correspondence& c3,
                              Matrix3x3& homography) {
  const Corners from{c0.from, c1.from, c2.from, c3.from};
  const Corners to{c0.to, c1.to, c2.to, c3.to};
  if (!inGeneralPosition(from) || !inGeneralPosition(to)) return false;

  const Matrix3x3 result = toUnitSquare(from) * fromUnitSquare(to);
  if (!result.isFinite()) return false;
  homography = result;
  return true;
}

}  // namespace vopa
