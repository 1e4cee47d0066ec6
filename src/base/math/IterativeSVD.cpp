#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/math/SVDAlgorithm.h"
#include "base/math/scalar.h"

namespace vopa {
namespace {

constexpr int kMaxRestarts = 200;
constexpr int kIterationsPerComponent = 101;
/// A residual with a sum of squares up to this holds no further component.
constexpr float kEmptyResidual = 1e-6f;
/// A component has converged when what it leaves changes by less than this share,
constexpr float kSettledChange = 1e-6f;
/// or is no more than this share of what there was.
constexpr float kExactFit = 1e-12f;

void drawUnitColumns(Matrix<float>& m) {
  for (int c = 0; c < m.cols(); ++c) {
    for (int r = 0; r < m.rows(); ++r) m(r, c) = static_cast<float>(std::rand() & 1023);
    const float scale = fastInvSqrt(squaredNorm(m.columnView(c)));
    for (int r = 0; r < m.rows(); ++r) m(r, c) *= scale;
  }
}

float sumOfSquares(Matrix<float>& m) {
  float sum = 0;
  for (int r = 0; r < m.rows(); ++r) sum += squaredNorm(m.rowView(r));
  return sum;
}

/// The `left` that brings the outer product of `left` and `right` closest to m.
void fitLeftFactor(const Matrix<float>& m, const Vector<float>& right, Vector<float>& left) {
  const float weight = squaredNorm(right);
  for (int r = 0; r < m.rows(); ++r) {
    float sum = 0;
    for (int c = 0; c < m.cols(); ++c) sum += m(r, c) * right[c];
    left[r] = sum / weight;
  }
}

/// The sum of the squares of what the outer product leaves of m.
float misfit(const Matrix<float>& m, const Vector<float>& left, const Vector<float>& right) {
  float sum = 0;
  for (int r = 0; r < m.rows(); ++r) {
    for (int c = 0; c < m.cols(); ++c) {
      const float difference = m(r, c) - left[r] * right[c];
      sum += difference * difference;
    }
  }
  return sum;
}

/// Returns the length that it had.
float normalize(Vector<float>& v) {
  const float length = std::sqrt(squaredNorm(v));
  for (int i = 0; i < v.size(); ++i) v[i] /= length;
  return length;
}

void completeAfter(Matrix<float>& m, int knownColumns) {
  Vector<bool> valid(m.cols());
  for (int c = 0; c < valid.size(); ++c) valid[c] = c < knownColumns;
  completeOrthonormalColumns(m, valid);
}

}  // namespace

bool IterativeSVD::iterate() {
  if (!startLeftVectors()) return false;
  Outcome outcome = extractComponents();
  for (int restarts = 0; outcome == Outcome::kStalled && restarts < kMaxRestarts; ++restarts) {
    outcome = extractComponents();
  }
  if (outcome != Outcome::kConverged) return false;
  completeAfter(mRightVectors, mComponents);
  completeAfter(mLeftVectors, mComponents);
  return sortSingularValues();
}

IterativeSVD::Outcome IterativeSVD::extractComponents() {
  Matrix<float> residual = mSource;
  const float total = sumOfSquares(residual);
  if (residual.rows() != mSource.rows() || !std::isfinite(total)) return Outcome::kFailed;
  // The rounding noise of a large matrix would yield vectors that are not orthogonal to the rest.
  const float emptyResidual = std::max(kEmptyResidual, kExactFit * total);
  drawUnitColumns(mRightVectors);
  mValues.fill(0);
  for (mComponents = 0; mComponents < mValues.size(); ++mComponents) {
    if (sumOfSquares(residual) <= emptyResidual) break;
    const Outcome outcome = extractComponent(residual, mComponents);
    if (outcome != Outcome::kConverged) return outcome;
  }
  return Outcome::kConverged;
}

IterativeSVD::Outcome IterativeSVD::extractComponent(Matrix<float>& residual, int k) {
  Vector<float> u = mLeftVectors.columnView(k);
  Vector<float> v = mRightVectors.columnView(k);
  const float exactFit = kExactFit * sumOfSquares(residual);
  float previous = 0;
  for (int step = 0; step < kIterationsPerComponent; ++step) {
    if (reachedLimit(mIterations++)) return Outcome::kFailed;
    fitLeftFactor(residual, v, u);
    fitLeftFactor(residual.transposedView(), u, v);
    const float current = misfit(residual, u, v);
    if (current <= exactFit || std::abs(previous - current) < previous * kSettledChange) {
      residual.generate([&](int r, int c) { return residual(r, c) - u[r] * v[c]; });
      mValues[k] = normalize(u) * normalize(v);
      return Outcome::kConverged;
    }
    previous = current;
  }
  return Outcome::kStalled;
}

}  // namespace vopa
