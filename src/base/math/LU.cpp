/*
 * Factorises a square matrix in place, so that L and U share mLu, and solves by substitution. A
 * decompose() has to succeed before the other methods give a result; mSingular records that. LUP
 * brings the largest pivot up before it runs the same elimination, and reorders the right-hand
 * side before it calls LU::solve(). The inverse is built from one solve for each column.
 */
#include "base/math/LU.h"

#include <cmath>
#include <utility>

namespace vopa {
namespace {

constexpr float kSmallestPivot = 0.001f;

}  // namespace

bool LU::load(const Matrix<float>& a) {
  // Set before anything can fail, so that an early return never leaves an older factorisation in
  // use.
  mSingular = true;
  return a.rows() == a.cols() && mLu.assign(a).hasShape(a.rows(), a.cols());
}

void LU::eliminate(int k) {
  const float inversePivot = 1 / mLu(k, k);
  for (int i = k + 1; i < mLu.rows(); ++i) {
    // The multiplier takes the place of the element that it clears. For rows (4, 3) and (8, 7) it
    // is 2, and the last element becomes 7 - 3 * 2 = 1.
    const float multiplier = mLu(i, k) *= inversePivot;
    for (int j = k + 1; j < mLu.cols(); ++j) {
      mLu(i, j) = std::fma(-mLu(k, j), multiplier, mLu(i, j));
    }
  }
}

void LU::substitute(Vector<float>& x) const {
  const int n = mLu.rows();
  // Solves with L from the top. Its diagonal of ones is not stored, so nothing is divided here.
  for (int k = 0; k < n; ++k) {
    for (int i = k + 1; i < n; ++i) x[i] -= mLu(i, k) * x[k];
  }
  for (int i = n - 1; i >= 0; --i) {
    float known = 0;
    for (int j = n - 1; j > i; --j) known = std::fma(x[j], mLu(i, j), known);
    x[i] = (x[i] - known) / mLu(i, i);
  }
}

bool LU::decompose(const Matrix<float>& a) {
  if (!load(a)) return false;
  for (int k = 0; k < mLu.rows(); ++k) {
    if (std::abs(mLu(k, k)) < kSmallestPivot) return false;
    eliminate(k);
  }
  mSingular = false;
  return true;
}

bool LU::solve(const Vector<float>& b, Vector<float>& x) {
  if (mSingular || b.size() != mLu.cols()) {
    x.fill(0);
    return false;
  }
  if (x.assign(b).size() != mLu.cols()) return false;
  substitute(x);
  return true;
}

float LU::determinant() const {
  if (mSingular) return 0;
  float product = 1;
  for (int i = 0; i < mLu.rows(); ++i) product *= mLu(i, i);
  return product;
}

bool LU::inverse(Matrix<float>& out) {
  const int n = mLu.rows();
  if (mSingular || !out.hasShape(n, n)) return false;
  Vector<float> unit(n);
  for (int i = 0; i < n; ++i) {
    unit.fill(0);
    unit.at(i) = 1;
    Vector<float> column = out.columnView(i);
    // The call is virtual, so an LUP applies its permutation here too. The column is a view,
    // through which the result lands in `out`.
    if (!solve(unit, column)) return false;
  }
  return true;
}

int LUP::findPivot(int k) const {
  int pivot = -1;
  float largest = 0;
  for (int i = k; i < mLu.rows(); ++i) {
    if (std::abs(mLu(i, k)) > largest) {
      largest = std::abs(mLu(i, k));
      pivot = i;
    }
  }
  return pivot;
}

bool LUP::decompose(const Matrix<float>& a) {
  const int n = a.rows();
  if (!load(a) || !mPermutation.resize(n)) return false;
  for (int i = 0; i < n; ++i) mPermutation[i] = i;
  mOddPermutation = false;

  for (int k = 0; k < n; ++k) {
    const int pivot = findPivot(k);
    if (pivot < 0) return false;
    if (pivot != k) {
      std::swap(mPermutation[k], mPermutation[pivot]);
      // Whole rows are swapped, with the multipliers left of column k, or L would no longer match
      // the permutation.
      for (int j = 0; j < n; ++j) std::swap(mLu(k, j), mLu(pivot, j));
      mOddPermutation = !mOddPermutation;
    }
    eliminate(k);
  }
  mSingular = false;
  return true;
}

bool LUP::solve(const Vector<float>& b, Vector<float>& x) {
  if (mSingular || b.size() != mLu.cols()) return false;
  Vector<float> permuted(b.size());
  // With the permutation (1, 0), a right-hand side (5, 6) is solved as (6, 5).
  for (int i = 0; i < permuted.size(); ++i) permuted[i] = b[mPermutation[i]];
  return LU::solve(permuted, x);
}

float LUP::determinant() const {
  return !mSingular && mOddPermutation ? -LU::determinant() : LU::determinant();
}

}  // namespace vopa
