/*
 * Runs the chosen decomposition algorithm and turns its factors into solutions, inverses and
 * determinants. decompose() has to succeed first: until then mAlgorithm is null and the accessors
 * hand out static empty objects. Both solvers project b onto the singular directions, check the
 * components along vanishing values and recombine the columns of V. solve() falls back to
 * solveNormal() when U cannot be had. U is computed on demand, so the methods that need it are not
 * const.
 */
#include "base/math/SVD.h"

#include <cmath>

namespace vopa {
namespace {

// The negated comparison makes NaN count as negligible too.
bool isNegligible(float value) { return !(std::abs(value) > SVDAlgorithm::kTolerance); }

std::unique_ptr<SVDAlgorithm> makeAlgorithm(SVDType type, const Matrix<float>& a, int parameter) {
  switch (type) {
    case SVDType::kJacobiRowCyclic:
      return std::make_unique<JacobiRowCyclicSVD>(a, parameter);
    case SVDType::kJacobiThreshold:
      return std::make_unique<JacobiThresholdSVD>(a, parameter);
    case SVDType::kHouseholder:
      return std::make_unique<HouseholderSVD>(a, parameter);
    default:
      return std::make_unique<IterativeSVD>(a, parameter);
  }
}

/// A right-hand side as a matrix of one column.
Matrix<float> asColumn(const Vector<float>& b) {
  Matrix<float> column(b.size(), 1);
  column.generate([&b](int r, int) { return b[r]; });
  return column;
}

void copyColumn(const Matrix<float>& column, Vector<float>& x) {
  for (int i = 0; i < x.size(); ++i) x[i] = i < column.rows() ? column(i, 0) : 0;
}

/// False when a component along a vanishing singular value does not vanish as well.
bool isConsistent(const Matrix<float>& components, const Vector<float>& values) {
  for (int i = 0; i < values.size(); ++i) {
    if (isNegligible(values[i]) && !isNegligible(components(i, 0))) return false;
  }
  return true;
}

/// The sum of V's columns, each weighted by its component over `divisor(singular value)`.
template <class Divisor>
Matrix<float> combineRightVectors(const SVDAlgorithm& factors, const Matrix<float>& components,
                                  Divisor divisor) {
  const Vector<float>& values = factors.values();
  Matrix<float> weights(values.size(), 1);
  weights.generate([&](int i, int) {
    // A vanishing value gets weight 0 instead of a division by almost nothing, which also keeps
    // the solution as short as possible.
    return isNegligible(values[i]) ? 0 : components(i, 0) / divisor(values[i]);
  });
  return factors.rightVectors() * weights;
}

const Matrix<float>& emptyMatrix() {
  static const Matrix<float> kEmpty;
  return kEmpty;
}

}  // namespace

SVD SVD::fromMatrix(const Matrix<float>& a, SVDType type) {
  SVD svd(type);
  static_cast<void>(svd.decompose(a));
  return svd;
}

bool SVD::decompose(const Matrix<float>& a) {
  mAlgorithm = makeAlgorithm(mType, a, mParameter);
  // A failed run is dropped, and the previous decomposition is already gone by then.
  if (!mAlgorithm->decompose()) mAlgorithm.reset();
  return done();
}

const Vector<float>& SVD::singularValues() const {
  static const Vector<float> kEmpty;
  return done() ? mAlgorithm->values() : kEmpty;
}

const Matrix<float>& SVD::rightSingularVectors() const {
  return done() ? mAlgorithm->rightVectors() : emptyMatrix();
}

const Matrix<float>& SVD::leftSingularVectors() {
  if (!done()) return emptyMatrix();
  mAlgorithm->computeU();
  return mAlgorithm->leftVectors();
}

// With U at hand, the first n components of transpose(U) * b lead to x, and the other m - n
// measure what no x can reach.
SVDStatus SVD::solveWithStatus(const Vector<float>& b, Vector<float>& x) {
  if (!done() || b.size() != mAlgorithm->source().rows()) return SVDStatus::kFailed;
  const Matrix<float> components = leftSingularVectors().transposed() * asColumn(b);
  if (components.empty()) return SVDStatus::kNoLeftVectors;
  if (!isConsistent(components, singularValues())) return SVDStatus::kInconsistent;

  // x is written before the residual check, so kResidual still delivers the least-squares
  // solution.
  copyColumn(combineRightVectors(*mAlgorithm, components, [](float value) { return value; }), x);
  for (int i = singularValues().size(); i < components.rows(); ++i) {
    if (!isNegligible(components(i, 0))) return SVDStatus::kResidual;
  }
  return SVDStatus::kSolved;
}

bool SVD::solve(const Vector<float>& b, Vector<float>& x) {
  const SVDStatus status = solveWithStatus(b, x);
  return status == SVDStatus::kNoLeftVectors ? solveNormal(b, x) : status == SVDStatus::kSolved;
}

// Since a * V equals U * S, each component here carries an extra factor of its singular value,
// hence the division by the square. With value 2 and a component of 6 along U, this gives 12 / 4 =
// 3, the same as 6 / 2.
bool SVD::solveNormal(const Vector<float>& b, Vector<float>& x) const {
  if (!done() || b.size() != mAlgorithm->source().rows()) return false;
  const Matrix<float>& a = mAlgorithm->source();
  if (a.cols() == 0) return true;
  const Matrix<float> components = (a * rightSingularVectors()).transposed() * asColumn(b);
  if (components.empty() || !isConsistent(components, singularValues())) return false;

  const Matrix<float> solution =
      combineRightVectors(*mAlgorithm, components, [](float value) { return value * value; });
  const Matrix<float> reached = a * solution;
  if (reached.empty()) return false;
  float squaredResidual = 0;
  for (int r = 0; r < a.rows(); ++r) {
    squaredResidual += (reached(r, 0) - b[r]) * (reached(r, 0) - b[r]);
  }
  copyColumn(solution, x);
  // The values descend, so the last one decides the rank. The residual is compared squared: its
  // length may reach about 0.032, the root of 0.001.
  const bool fullRank = !isNegligible(singularValues()[a.cols() - 1]);
  return fullRank || isNegligible(squaredResidual);
}

float SVD::determinant() const {
  if (!done() || mAlgorithm->source().rows() != mAlgorithm->source().cols()) return 0;
  float product = 1;
  for (const float value : singularValues().span()) product *= value;
  return product;
}

bool SVD::inverse(Matrix<float>& out) {
  // Without a decomposition this is the empty vector, so n is 0 until done() is checked.
  const Vector<float>& values = singularValues();
  const int n = values.size();
  if (!done() || mAlgorithm->source().rows() != n) return false;
  if (n > 0 && values[n - 1] < SVDAlgorithm::kTolerance) return false;

  // Builds V * diag(1 / S) * transpose(U) by scaling the columns of V: a singular value of 4
  // multiplies its column by 0.25.
  Matrix<float> scaled = rightSingularVectors();
  scaled.generate([&](int r, int c) { return scaled(r, c) * (1 / values[c]); });
  return out.assign(scaled * leftSingularVectors().transposed()).hasShape(n, n);
}

const char* SVD::name() const {
  switch (mType) {
    case SVDType::kJacobiRowCyclic:
      return "SVD Jacobi_row_cyclic";
    case SVDType::kJacobiThreshold:
      return "SVD Jacobi_threshold";
    case SVDType::kIterative:
      return "SVD Iterative";
    case SVDType::kHouseholder:
      return "SVD Householder";
  }
  return "SVD";
}

}  // namespace vopa
