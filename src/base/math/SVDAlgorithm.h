#pragma once

#include "base/math/Matrix.h"
#include "base/math/Vector.h"

namespace vopa {

/// One run of a singular value decomposition. SVD is the way to use it.
class SVDAlgorithm {
 public:
  /// A singular value up to this counts as zero.
  static constexpr float kTolerance = 0.001f;

  /// Keeps a copy of `a`. A positive `parameter` limits the iterations.
  SVDAlgorithm(const Matrix<float>& a, int parameter);
  virtual ~SVDAlgorithm() = default;

  /// Call it once. The results mean something only after it returned true.
  [[nodiscard]] bool decompose();
  /// Derives U from V unless it is known already. It stays empty when there is no memory for it.
  void computeU();

  const Matrix<float>& source() const { return mSource; }
  const Vector<float>& values() const { return mValues; }
  const Matrix<float>& rightVectors() const { return mRightVectors; }
  const Matrix<float>& leftVectors() const { return mLeftVectors; }

 protected:
  /// Finds the singular values with their columns of V, which starts as the identity, and perhaps
  /// those of U.
  virtual bool iterate() = 0;

  bool reachedLimit(int iterations) const { return mParameter > 0 && iterations >= mParameter; }
  /// Starts U as the identity. False when there is no memory for it.
  bool startLeftVectors();

  /// Into descending order, with their vectors; equal values keep their order. False when one of
  /// them is not finite.
  bool sortSingularValues();
  /// The same for the eigenvalues of transpose(a) * a, which then give way to their square roots.
  bool finishFromEigenvalues();

  Matrix<float> mSource;
  int mParameter;
  Vector<float> mValues;
  Matrix<float> mRightVectors;
  Matrix<float> mLeftVectors;

 private:
  bool mValidInput;
};

/// Cyclic Jacobi rotations of transpose(a) * a: fast for tall matrices, and leaves U for later.
/// Makes at most 20 sweeps, or `parameter` if that is fewer, and takes what it has then.
class JacobiRowCyclicSVD final : public SVDAlgorithm {
 public:
  using SVDAlgorithm::SVDAlgorithm;

 private:
  bool iterate() override;
};

/// Jacobi rotations of transpose(a) * a above a falling threshold. Fails after `parameter` sweeps.
class JacobiThresholdSVD final : public SVDAlgorithm {
 public:
  using SVDAlgorithm::SVDAlgorithm;

 private:
  bool iterate() override;
};

/// Power iterations from starts drawn with rand(), one component at a time. Fails after `parameter`
/// iterations in all, or 200 restarts, which values about 1 % apart often use up.
class IterativeSVD final : public SVDAlgorithm {
 public:
  using SVDAlgorithm::SVDAlgorithm;

 private:
  enum class Outcome { kConverged, kStalled, kFailed };

  bool iterate() override;
  Outcome extractComponents();
  Outcome extractComponent(Matrix<float>& residual, int k);

  int mIterations = 0;
  int mComponents = 0;
};

/// Reflections to bidiagonal form, then shifted rotation sweeps until what is off the diagonal is
/// below 0.001. Fails after `parameter` sweeps, or 1000.
class HouseholderSVD final : public SVDAlgorithm {
 public:
  using SVDAlgorithm::SVDAlgorithm;

 private:
  bool iterate() override;
  void bidiagonalize(Matrix<float>& b);
  bool diagonalize(Matrix<float>& b);
  void sweep(Matrix<float>& b, int start);
};

/// Fills each column of the square matrix whose flag is false with a unit vector orthogonal to the
/// flagged ones, which are orthonormal, and flags it. Does nothing unless the shapes agree.
void completeOrthonormalColumns(Matrix<float>& m, Vector<bool>& valid);

}  // namespace vopa
