/*
 * Diagonalises the n by n Gram matrix of the source, n being its column count, with plane
 * rotations that are applied to mRightVectors as well. Both solvers end with the diagonal in
 * mValues and leave the rest to finishFromEigenvalues(). The row-cyclic one works on the upper
 * triangle, keeps the running diagonal in mValues and derives a new threshold for each sweep from
 * what is left. The other rotates the whole symmetric matrix and lowers its threshold tenfold
 * after each sweep.
 */
#include <cmath>
#include <limits>
#include <vector>

#include "base/math/SVDAlgorithm.h"

namespace vopa {
namespace {

float squaresAboveDiagonal(const Matrix<float>& gram) {
  float sum = 0;
  for (int p = 0; p < gram.rows(); ++p) {
    for (int q = p + 1; q < gram.cols(); ++q) sum += gram(p, q) * gram(p, q);
  }
  return sum;
}

/// Zeroes gram(p, q) by a rotation of the upper triangle and of V. The diagonal is kept apart:
/// returns how much moves from its element p to its element q.
float rotateUpperTriangle(Matrix<float>& gram, Matrix<float>& v, const Vector<float>& diagonal,
                          int p, int q) {
  const float element = gram(p, q);
  // The tangent is the smaller root of t * t + 2 * theta * t = 1, so the angle stays within 45
  // degrees. With 2 and 2 on the diagonal and an element of 1, theta is 0 and the tangent 1; 1
  // moves, and the diagonal becomes 1 and 3.
  const float theta = (diagonal[q] - diagonal[p]) / (2 * element);
  const float tangent =
      (theta < 0 ? -1.0f : 1.0f) / (std::abs(theta) + std::sqrt(theta * theta + 1));
  const float cosine = 1 / std::sqrt(tangent * tangent + 1);
  const auto rotate = [=](float& first, float& second) {
    const float scaledFirst = cosine * first;
    const float scaledSecond = cosine * second;
    first = scaledFirst - tangent * scaledSecond;
    second = scaledSecond + tangent * scaledFirst;
  };

  gram(p, q) = 0;
  // The lower triangle is not kept up to date, so the partners are taken from above the diagonal:
  // from columns p and q, then row p and column q, then rows p and q.
  for (int j = 0; j < p; ++j) rotate(gram(j, p), gram(j, q));
  for (int j = p + 1; j < q; ++j) rotate(gram(p, j), gram(j, q));
  for (int j = q + 1; j < gram.cols(); ++j) rotate(gram(p, j), gram(q, j));
  for (int j = 0; j < v.rows(); ++j) rotate(v(j, p), v(j, q));
  return tangent * element;
}

void sweepUpperTriangle(Matrix<float>& gram, Matrix<float>& v, Vector<float>& diagonal,
                        float threshold) {
  // A sweep's small changes are summed apart and added once, which loses less to rounding.
  const int n = gram.cols();
  std::vector<float> change(n);
  for (int p = 0; p < n; ++p) {
    for (int q = p + 1; q < n; ++q) {
      if (!(std::abs(gram(p, q)) >= threshold)) continue;
      const float moved = rotateUpperTriangle(gram, v, diagonal, p, q);
      change[p] -= moved;
      change[q] += moved;
      diagonal[p] -= moved;
      diagonal[q] += moved;
    }
  }
  // No rotation touches gram(i, i), which still has its value from before the sweep. The running
  // diagonal that steered the angles is replaced here.
  for (int i = 0; i < n; ++i) diagonal[i] = gram(i, i) += change[i];
}

/// Zeroes gram(p, q) by a rotation of the whole symmetric matrix and of V.
void rotateSymmetric(Matrix<float>& gram, Matrix<float>& v, int p, int q) {
  const float element = gram(p, q);
  const float first = gram(p, p);
  const float second = gram(q, q);
  const double theta = (first - second) / (2 * element);
  const double tangent = (theta < 0 ? -1 : 1) / (std::abs(theta) + std::sqrt(theta * theta + 1));
  const auto squaredCosine = static_cast<float>(1 / (tangent * tangent + 1));
  const float cosine = std::sqrt(squaredCosine);
  const auto sine = static_cast<float>(cosine * tangent);

  rotateColumns(v, p, q, cosine, sine);
  rotateColumns(gram, p, q, cosine, sine);
  // The call above combined columns alone. Copying them into the rows restores the symmetry, but
  // leaves the four elements where p and q cross wrong, so these are set from the values saved
  // before the rotation.
  for (int k = 0; k < gram.cols(); ++k) {
    gram(p, k) = gram(k, p);
    gram(q, k) = gram(k, q);
  }
  const float moved = 2 * sine * cosine * element;
  gram(p, q) = gram(q, p) = 0;
  gram(p, p) = squaredCosine * first + (1 - squaredCosine) * second + moved;
  gram(q, q) = squaredCosine * second + (1 - squaredCosine) * first - moved;
}

}  // namespace

bool JacobiRowCyclicSVD::iterate() {
  constexpr int kMaxSweeps = 20;
  const int n = mSource.cols();
  Matrix<float> gram(n, n);
  if (!gramMatrix(mSource, gram)) return false;
  for (int i = 0; i < n; ++i) mValues[i] = gram(i, i);

  for (int sweeps = 0; n > 1 && sweeps < kMaxSweeps && !reachedLimit(sweeps); ++sweeps) {
    // Low enough for the largest element above the diagonal to reach it: for n = 2 and an element
    // of 3 it is 3 / 8.
    const float threshold = std::sqrt(squaresAboveDiagonal(gram)) / static_cast<float>(4 * n);
    if (!std::isfinite(threshold)) return false;
    if (threshold <= std::numeric_limits<float>::min()) break;
    sweepUpperTriangle(gram, mRightVectors, mValues, threshold);
  }
  return finishFromEigenvalues();
}

bool JacobiThresholdSVD::iterate() {
  constexpr float kFinalThreshold = 1e-20f;
  const int n = mSource.cols();
  Matrix<float> gram(n, n);
  if (!gramMatrix(mSource, gram)) return false;
  float threshold = n > 1 ? std::sqrt(2 * squaresAboveDiagonal(gram)) / static_cast<float>(n) : 0;
  if (!std::isfinite(threshold)) return false;

  for (int sweeps = 0; threshold > kFinalThreshold; ++sweeps) {
    // Running into the limit fails here, while the row-cyclic solver goes on with what it has.
    if (reachedLimit(sweeps)) return false;
    for (int p = 0; p < n; ++p) {
      for (int q = p + 1; q < n; ++q) {
        if (std::abs(gram(p, q)) > threshold) rotateSymmetric(gram, mRightVectors, p, q);
      }
    }
    threshold *= 0.1f;
  }
  for (int i = 0; i < n; ++i) mValues[i] = gram(i, i);
  return finishFromEigenvalues();
}

}  // namespace vopa
