#include "base/math/SVDAlgorithm.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>
#include <vector>

namespace vopa {
namespace {

bool isFinite(const Matrix<float>& m) {
  for (int r = 0; r < m.rows(); ++r) {
    for (int c = 0; c < m.cols(); ++c) {
      if (!std::isfinite(m(r, c))) return false;
    }
  }
  return true;
}

/// Column c becomes the old column order[c]; those beyond `order` stay.
void reorderColumns(Matrix<float>& m, const std::vector<int>& order) {
  std::vector<float> row(order.size());
  for (int r = 0; r < m.rows(); ++r) {
    std::transform(order.begin(), order.end(), row.begin(), [&](int c) { return m(r, c); });
    for (int c = 0; c < std::ssize(row); ++c) m(r, c) = row[c];
  }
}

/// Takes out of `v` its projections on the flagged columns.
void subtractProjections(std::vector<float>& v, const Matrix<float>& m, const Vector<bool>& valid) {
  const std::vector<float> before = v;
  for (int c = 0; c < m.cols(); ++c) {
    if (!valid[c]) continue;
    float projection = 0;
    for (int r = 0; r < m.rows(); ++r) projection += before[r] * m(r, c);
    for (int r = 0; r < m.rows(); ++r) v[r] -= projection * m(r, c);
  }
}

/// Makes column c the unit vector along what the flagged columns leave of `candidate`, and flags
/// it. Changes nothing when they leave next to nothing.
void tryAsColumn(std::vector<float> candidate, int c, Matrix<float>& m, Vector<bool>& valid) {
  constexpr float kSmallestSquaredLength = 1e-6f;
  // When little is left after the first round, most of it is rounding error.
  subtractProjections(candidate, m, valid);
  subtractProjections(candidate, m, valid);
  const float squaredLength = squaredNorm(Vector<float>(candidate.data(), m.rows()));
  if (!(squaredLength > kSmallestSquaredLength)) return;
  for (int r = 0; r < m.rows(); ++r) m(r, c) = candidate[r] / std::sqrt(squaredLength);
  valid[c] = true;
}

}  // namespace

SVDAlgorithm::SVDAlgorithm(const Matrix<float>& a, int parameter)
    : mSource(a),
      mParameter(parameter),
      mValues(a.cols()),
      mRightVectors(a.cols(), a.cols()),
      mValidInput(a.rows() >= a.cols() && isFinite(a) && mSource.hasShape(a.rows(), a.cols()) &&
                  mValues.size() == a.cols() && mRightVectors.cols() == a.cols()) {}

bool SVDAlgorithm::decompose() {
  mRightVectors.setIdentity();
  return mValidInput && iterate();
}

bool SVDAlgorithm::startLeftVectors() {
  mLeftVectors = Matrix<float>(mSource.rows(), mSource.rows());
  mLeftVectors.setIdentity();
  return mLeftVectors.rows() == mSource.rows();
}

void SVDAlgorithm::computeU() {
  if (!mLeftVectors.empty()) return;
  Matrix<float> images = mSource * mRightVectors;
  Vector<bool> valid(mSource.rows());
  if (images.rows() != mSource.rows() || valid.empty() || !startLeftVectors()) return;

  for (int c = 0; c < images.cols(); ++c) {
    // Squaring the matrix turns rounding noise into singular values well above the tolerance. They
    // give themselves away by the length of their vector's image.
    const float length = std::sqrt(squaredNorm(images.columnView(c)));
    if (!(mValues[c] > kTolerance && length >= 0.5f * mValues[c])) continue;
    // A genuine value near that noise is still too rough to give an orthonormal column by itself.
    std::vector<float> column(images.rows());
    for (int r = 0; r < images.rows(); ++r) column[r] = images(r, c) * (1 / mValues[c]);
    tryAsColumn(std::move(column), c, mLeftVectors, valid);
  }
  completeOrthonormalColumns(mLeftVectors, valid);
}

bool SVDAlgorithm::sortSingularValues() {
  Matrix<float> values(mValues.data(), 1, mValues.size());
  if (!isFinite(values)) return false;
  std::vector<int> order(mValues.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [this](int i, int j) { return mValues[i] > mValues[j]; });
  reorderColumns(values, order);
  reorderColumns(mRightVectors, order);
  reorderColumns(mLeftVectors, order);
  return true;
}

bool SVDAlgorithm::finishFromEigenvalues() {
  if (!sortSingularValues()) return false;
  for (float& value : mValues.span()) value = value > 0 ? std::sqrt(value) : 0;
  return true;
}

void completeOrthonormalColumns(Matrix<float>& m, Vector<bool>& valid) {
  const int size = m.cols();
  if (m.rows() != size || valid.size() != size) return;

  int axis = 0;
  for (int c = 0; c < size; ++c) {
    while (!valid[c] && axis < size) {
      std::vector<float> candidate(size);
      candidate[axis++] = 1;
      tryAsColumn(std::move(candidate), c, m, valid);
    }
  }
}

}  // namespace vopa
