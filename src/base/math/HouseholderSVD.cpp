#include <algorithm>
#include <cmath>
#include <vector>

#include "base/math/SVDAlgorithm.h"

namespace vopa {
namespace {

constexpr int kMaxSweeps = 1000;
/// The matrix counts as diagonal when the squares next to the diagonal sum to no more than this.
constexpr float kDiagonalEnough = 1e-6f;

/// The mirror that takes the elements of x from `first` on to `sign` times their length, all in the
/// first of them. It leaves the earlier elements alone.
class Reflection {
 public:
  Reflection(const Vector<float>& x, int first, double sign) : mFirst(first), mNormal(x.size()) {
    for (int i = first; i < x.size(); ++i) mNormal[i] = x[i];
    mNormal[first] -= sign * normalLength();
    // A shorter normal makes next to the identity, as it should: x is there already.
    const double length = normalLength();
    if (length > SVDAlgorithm::kTolerance) {
      for (double& element : mNormal) element /= length;
    }
  }

  void applyToRows(Matrix<float>& m) const {
    for (int r = 0; r < m.rows(); ++r) {
      double height = 0;
      for (int c = mFirst; c < m.cols(); ++c) height += m(r, c) * mNormal[c];
      for (int c = mFirst; c < m.cols(); ++c) {
        m(r, c) = static_cast<float>(m(r, c) - 2 * height * mNormal[c]);
      }
    }
  }

 private:
  double normalLength() const {
    double sum = 0;
    for (const double element : mNormal) sum += element * element;
    return std::sqrt(sum);
  }

  int mFirst;
  std::vector<double> mNormal;
};

struct Rotation {
  float cosine;
  float sine;
};

/// The rotation that moves all of (y, z) into y.
Rotation rotationOnto(float y, float z) {
  if (std::abs(y) <= std::abs(z) * 1e-6f) return {0, 1};
  // From the ratio alone: what a vanishing singular value leaves of y and z underflows when
  // squared.
  const float tangent = z / y;
  const float cosine = 1 / std::sqrt(1 + tangent * tangent);
  return {cosine, tangent * cosine};
}

float columnProduct(const Matrix<float>& m, int p, int q) {
  float sum = 0;
  for (int r = 0; r < m.rows(); ++r) sum = std::fma(m(r, p), m(r, q), sum);
  return sum;
}

/// The rotation of columns k - 1 and k that opens a sweep, shifted by the smaller eigenvalue of
/// their Gram matrix.
Rotation openingRotation(const Matrix<float>& b, int k) {
  const float first = columnProduct(b, k - 1, k - 1);
  const float second = columnProduct(b, k, k);
  const float mixed = columnProduct(b, k - 1, k);
  const float gap = std::sqrt((first - second) * (first - second) + 4 * mixed * mixed);
  const float shift = (first + second - gap) * 0.5f;
  return rotationOnto(first - shift, mixed);
}

float squaresNextToDiagonal(const Matrix<float>& b) {
  float sum = 0;
  for (int k = 1; k < b.cols(); ++k) sum += b(k - 1, k) * b(k - 1, k);
  return sum;
}

}  // namespace

// Throughout, the source equals U * b * transpose(V).

bool HouseholderSVD::iterate() {
  Matrix<float> b = mSource;
  if (b.rows() != mSource.rows() || !startLeftVectors()) return false;
  bidiagonalize(b);
  if (!diagonalize(b)) return false;
  for (int k = 0; k < b.cols(); ++k) {
    mValues[k] = std::abs(b(k, k));
    if (b(k, k) >= 0) continue;
    for (int r = 0; r < b.rows(); ++r) mLeftVectors(r, k) = -mLeftVectors(r, k);
  }
  return sortSingularValues();
}

void HouseholderSVD::bidiagonalize(Matrix<float>& b) {
  Matrix<float> transposed = b.transposedView();
  for (int k = 0; k < std::min(b.cols(), b.rows() - 1); ++k) {
    if (k >= 1 && k <= b.cols() - 2) {
      const Reflection clearRow(b.rowView(k - 1), k, 1);
      clearRow.applyToRows(b);
      clearRow.applyToRows(mRightVectors);
    }
    const Reflection clearColumn(b.columnView(k), k, -1);
    clearColumn.applyToRows(transposed);
    clearColumn.applyToRows(mLeftVectors);
  }
}

bool HouseholderSVD::diagonalize(Matrix<float>& b) {
  const int n = b.cols();
  int start = 1;
  for (int sweeps = 0; !(squaresNextToDiagonal(b) <= kDiagonalEnough); ++sweeps) {
    if (sweeps == kMaxSweeps || reachedLimit(sweeps)) return false;
    sweep(b, start);
    if (static_cast<float>(n) * std::abs(b(start - 1, start)) < kTolerance) ++start;
    if (start == n) start = 1;
  }
  return true;
}

void HouseholderSVD::sweep(Matrix<float>& b, int start) {
  Matrix<float> transposed = b.transposedView();
  for (int k = start; k < b.cols(); ++k) {
    Rotation right =
        k == start ? openingRotation(b, k) : rotationOnto(b(k - 2, k - 1), b(k - 2, k));
    if (b(k, k) < 0) right = {-right.cosine, -right.sine};
    rotateColumns(b, k - 1, k, right.cosine, right.sine);
    rotateColumns(mRightVectors, k - 1, k, right.cosine, right.sine);

    const Rotation left = rotationOnto(b(k - 1, k - 1), b(k, k - 1));
    rotateColumns(transposed, k - 1, k, left.cosine, left.sine);
    rotateColumns(mLeftVectors, k - 1, k, left.cosine, left.sine);
  }
}

}  // namespace vopa
