#pragma once

#include "base/math/Decomposition.h"

namespace vopa {

/// a = L * U for a square matrix, without row exchanges. See LUP for the stable form.
class LU : public Decomposition {
 public:
  /// False when `a` is not square or a pivot's magnitude is below 0.001, whatever its scale.
  [[nodiscard]] bool decompose(const Matrix<float>& a) override;
  /// Resizes x. Without a factorisation, or with b of another size, zeroes x and fails.
  [[nodiscard]] bool solve(const Vector<float>& b, Vector<float>& x) override;
  float determinant() const override;
  /// `out` must have the matrix's shape already.
  [[nodiscard]] bool inverse(Matrix<float>& out) override;
  const char* name() const override { return "LU"; }

  /// True until a decompose() succeeds.
  bool singular() const { return mSingular; }

 protected:
  /// Takes a copy of `a` to factorise, and is singular from here on. False unless it is square.
  bool load(const Matrix<float>& a);
  /// Clears column k below the diagonal, where it leaves the multipliers.
  void eliminate(int k);
  /// Turns a right-hand side into the solution, in place.
  void substitute(Vector<float>& x) const;

  /// L below the diagonal, without its ones, and U on and above it.
  Matrix<float> mLu;
  bool mSingular = true;
};

/// LU with partial pivoting: row k of L * U is row permutation()[k] of the matrix.
class LUP final : public LU {
 public:
  /// False when `a` is not square or a column has no pivot; any pivot but 0 and NaN will do.
  [[nodiscard]] bool decompose(const Matrix<float>& a) override;
  /// Resizes x. Without a factorisation, or with b of another size, leaves x alone and fails.
  [[nodiscard]] bool solve(const Vector<float>& b, Vector<float>& x) override;
  float determinant() const override;
  const char* name() const override { return "LUP"; }

  const Vector<int>& permutation() const { return mPermutation; }

 private:
  /// The first row from k down with the largest magnitude in column k; -1 for none.
  int findPivot(int k) const;

  Vector<int> mPermutation;
  bool mOddPermutation = false;
};

}  // namespace vopa
