#pragma once

#include <cstdint>
#include <memory>

#include "base/math/Decomposition.h"
#include "base/math/SVDAlgorithm.h"

namespace vopa {

/// Any other value selects the iterative algorithm.
enum class SVDType : uint32_t {
  kJacobiRowCyclic = 0,
  kJacobiThreshold = 1,
  kIterative = 2,
  kHouseholder = 3,
};

enum class SVDStatus {
  kSolved = 0,
  /// b has a component along a vanishing singular value. x is untouched.
  kInconsistent = 1,
  /// b lies outside the column space. x is the least-squares solution.
  kResidual = 2,
  /// There is no decomposition, or b has not one element for each row. x is untouched.
  kFailed = -1,
  /// U is empty, or there is no memory for it. x is untouched.
  kNoLeftVectors = -2,
};

/// a = U * diag(S) * transpose(V) for an m x n matrix with m >= n: U is m x m and V is n x n, both
/// orthogonal, and S descends. Singular values up to 0.001 count as zero, whatever the scale. The
/// Jacobi algorithms square the matrix, so their values are only good to about 3e-4 of the largest.
class SVD final : public Decomposition {
 public:
  /// `parameter`, when positive, limits the iterations; see the classes in SVDAlgorithm.h.
  explicit SVD(SVDType type = SVDType::kJacobiRowCyclic, int parameter = -1)
      : mType(type), mParameter(parameter) {}

  /// Decomposes at once; done() tells how that went.
  static SVD fromMatrix(const Matrix<float>& a, SVDType type = SVDType::kJacobiRowCyclic);

  /// False when m < n, when an element is not finite or the arithmetic overflows (it may from about
  /// 1e9 up), and when the algorithm does not converge.
  [[nodiscard]] bool decompose(const Matrix<float>& a) override;
  bool done() const { return mAlgorithm != nullptr; }

  /// S, V and U, each empty unless done(). The singular vectors are the columns, so the last one of
  /// V minimises |a * v|. U may be computed on first use.
  const Vector<float>& singularValues() const;
  const Matrix<float>& rightSingularVectors() const;
  const Matrix<float>& leftSingularVectors();

  /// The least-squares solution of a * x = b. x keeps its size: it is cut short or padded with 0.
  [[nodiscard]] SVDStatus solveWithStatus(const Vector<float>& b, Vector<float>& x);
  /// The same, but true only when the equations hold.
  [[nodiscard]] bool solve(const Vector<float>& b, Vector<float>& x) override;
  /// The least-squares solution through the normal equations, which need no U. False when `a` is
  /// rank-deficient and the equations do not hold.
  [[nodiscard]] bool solveNormal(const Vector<float>& b, Vector<float>& x) const;

  /// The product of the singular values, so never negative. 0 unless `a` is square.
  float determinant() const override;
  /// `out` takes the shape. False unless `a` is square with no singular value below 0.001.
  [[nodiscard]] bool inverse(Matrix<float>& out) override;
  const char* name() const override;

 private:
  SVDType mType;
  int mParameter;
  /// Null unless the last decomposition succeeded.
  std::unique_ptr<SVDAlgorithm> mAlgorithm;
};

}  // namespace vopa
